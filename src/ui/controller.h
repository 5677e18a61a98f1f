#pragma once
// A controller: a named set of pages of a component, one selected at a time. Children may be shown only
// on some pages (UIObject::SetDisplayPages). The change callback runs when the selection changes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Controller {
  public:
    using ChangeCallback = std::function<void(Controller&)>;

    Controller(std::string name, std::vector<std::string> pages);

    const std::string& name() const { return m_name; }
    const std::vector<std::string>& pageNames() const { return m_pages; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    int selectedIndex() const { return m_selected; }
    int previousIndex() const { return m_previous; }
    // An index outside the pages is refused with a warning that names the controller.
    void SetSelectedIndex(int index);
    // The selected page's name, "" when the controller has no pages.
    std::string selectedPage() const;
    // Selects the first page of that name; an unknown name is refused with a warning.
    void SetSelectedPage(std::string_view page);

    void SetChangeCallback(ChangeCallback callback) { m_onChanged = std::move(callback); }

  private:
    std::string m_name;
    std::vector<std::string> m_pages;
    int m_selected = 0;
    int m_previous = -1;
    ChangeCallback m_onChanged;
};

}  // namespace ui
