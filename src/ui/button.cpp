/*
 * Keeps the title in step with its text child and runs a copy of the click handler.
 */
#include "ui/button.h"

#include "ui/text_field.h"
#include "ui/tree_dump.h"

namespace ui {

void Button::SetTitle(std::string title) {
    m_title = std::move(title);
    if (auto* text = GetChild<TextField>("title")) text->SetText(m_title);
}

bool Button::Click() {
    if (isDisposed() || !m_onClick) return false;
    ClickHandler handler = m_onClick;  // the handler may replace itself or dispose the button
    handler();
    return true;
}

void Button::OnDispose() {
    // Also releases whatever the handler captured, even if the button object itself lives on.
    m_onClick = nullptr;
    UIComponent::OnDispose();
}

std::string Button::Describe() const {
    return "title=" + Quoted(m_title);
}

}  // namespace ui
