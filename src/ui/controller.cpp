/*
 * Keeps the selection within the pages and reports changes; selecting by name finds the index and
 * hands over to the index setter.
 */
#include "ui/controller.h"

#include <algorithm>

#include "engine/engine_log.h"

namespace ui {

// m_selected is computed from m_pages, which is initialised before it; `pages` has been moved from
// by then.
Controller::Controller(std::string name, std::vector<std::string> pages)
    : m_name(std::move(name)), m_pages(std::move(pages)), m_selected(m_pages.empty() ? -1 : 0) {}

void Controller::SetSelectedIndex(int index) {
    if (index < 0 || index >= pageCount()) {
        engine::EngineLog::Warning("ui: controller " + m_name + " has no page " + std::to_string(index));
        return;
    }
    if (index == m_selected) return;
    // Both indices are updated before the callback runs, so it can read the old and the new page.
    m_previous = m_selected;
    m_selected = index;
    if (m_onChanged) {
        ChangeCallback callback = m_onChanged;  // the callback may replace itself
        callback(*this);
    }
}

std::string Controller::selectedPage() const {
    return m_selected < 0 ? std::string() : m_pages[m_selected];
}

void Controller::SetSelectedPage(std::string_view page) {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) {
        engine::EngineLog::Warning("ui: controller " + m_name + " has no page \"" + std::string(page) + "\"");
        return;
    }
    SetSelectedIndex(static_cast<int>(it - m_pages.begin()));
}

}  // namespace ui
