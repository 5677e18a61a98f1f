#pragma once
// A text field: text, font name, font size, colour and layout. An empty font name uses the default font.
// The text is laid out inside the field's rectangle: wrapped at its width, or on a single line that ends
// in an ellipsis when it does not fit; aligned horizontally and vertically.
#include <string>

#include "engine/math.h"
#include "ui/ui_object.h"

namespace ui {

class TextField : public UIObject {
  public:
    enum class Align { Left, Center, Right };
    enum class VerticalAlign { Top, Middle, Bottom };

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
    Align align() const { return m_align; }
    void SetAlign(Align align) { m_align = align; }
    VerticalAlign verticalAlign() const { return m_verticalAlign; }
    void SetVerticalAlign(VerticalAlign align) { m_verticalAlign = align; }
    bool singleLine() const { return m_singleLine; }
    void SetSingleLine(bool singleLine) { m_singleLine = singleLine; }

  private:
    std::string m_text;
    std::string m_font;
    int m_fontSize = 24;
    engine::Color m_color{0, 0, 0, 1};
    Align m_align = Align::Left;
    VerticalAlign m_verticalAlign = VerticalAlign::Top;
    bool m_singleLine = false;
};

}  // namespace ui
