#pragma once
// A text field: text, font name, font size and colour. An empty font name uses the default font.
#include <string>

#include "engine/math.h"
#include "ui/ui_object.h"

namespace ui {

class TextField : public UIObject {
  public:
    const char* typeName() const override { return "Text"; }
    std::string Describe() const override;

    const std::string& text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    const std::string& font() const { return m_font; }
    void SetFont(std::string font) { m_font = std::move(font); }
    // The font the text is drawn with: this field's font, or the default one, through the font registry.
    std::string resolvedFont() const;
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size; }
    const engine::Color& color() const { return m_color; }
    void SetColor(engine::Color color) { m_color = color; }

  private:
    std::string m_text;
    std::string m_font;
    int m_fontSize = 24;
    engine::Color m_color{0, 0, 0, 1};
};

}  // namespace ui
