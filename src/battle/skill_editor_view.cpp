/*
 * Shows the editor component in its own window and wires the save button to a log entry. Start
 * loads the package before creating the component from it, and OnDestroy disposes of the window
 * and clears the borrowed `uiPanel` pointer.
 */
#include "battle/skill_editor_view.h"

#include "engine/engine_log.h"
#include "resources/ui_package_manager.h"
#include "ui/button.h"
#include "ui/package.h"
#include "ui/window.h"

namespace host {

void SkillEditorView::Start() {
    ExUIPackage::LoadPackage(std::string(kPackage));
    // A repeated Start keeps the existing window.
    if (!m_window) {
        auto pane = ui::Package::CreateObject(kPackage, kComponent);
        if (!pane) return;  // the toolkit logged the missing component
        m_window = std::make_shared<ui::Window>();
        m_window->SetContentPane(std::move(pane));
        m_window->SetPivot(0.5f, 0.5f);
        m_window->Center();
        m_window->MakeFullScreen();
        m_window->Show();
    }
    uiPanel = m_window->contentPane();
    if (auto* save = uiPanel->GetChild<ui::Button>(kSaveButton)) {
        // The handler holds a handle, so a click after this component is gone does nothing.
        engine::Handle<SkillEditorView> self(this);
        save->SetClickHandler([self] {
            if (self) self->OnBtnSave();
        });
    }
}

void SkillEditorView::OnDestroy() {
    if (m_window) m_window->Dispose();
    m_window.reset();
    uiPanel = nullptr;
}

void SkillEditorView::OnBtnSave() {
    engine::EngineLog::Log(kSaveLog);
}

}  // namespace host
