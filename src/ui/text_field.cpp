/*
 * Looks up the font's registered name and builds the field's part of a tree dump line.
 */
#include "ui/text_field.h"

#include "ui/font_manager.h"
#include "ui/tree_dump.h"

namespace ui {

std::string TextField::resolvedFont() const {
    return FontManager::GetFont(m_font)->name();
}

std::string TextField::Describe() const {
    std::string out = "text=" + Quoted(m_text);
    if (!m_font.empty()) out += " font=" + Quoted(m_font);
    return out;
}

}  // namespace ui
