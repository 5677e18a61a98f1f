#pragma once
// SkillEditorView: the shell of the skill editor screen in a test scene. When it starts it loads the
// UI package "战斗界面" and shows its component "技能编辑器" full screen in a window of its own; the
// button "Btn_Save" only logs "保存按钮". Main thread.
#include <memory>
#include <string_view>

#include "engine/component.h"

namespace ui {
class UIComponent;
class Window;
}  // namespace ui

namespace host {

class SkillEditorView : public engine::Component {
  public:
    static constexpr std::string_view editDataPath = "Assets/EditData/";
    static constexpr std::string_view kPackage = "战斗界面";
    static constexpr std::string_view kComponent = "技能编辑器";
    static constexpr std::string_view kSaveButton = "Btn_Save";
    static constexpr std::string_view kSaveLog = "保存按钮";

    void Start() override;
    void OnDestroy() override;
    void OnBtnSave();

    // The window's content, null until it is shown (or when the package lacks the component).
    ui::UIComponent* uiPanel = nullptr;
    ui::Window* window() const { return m_window.get(); }

  private:
    std::shared_ptr<ui::Window> m_window;
};

}  // namespace host
