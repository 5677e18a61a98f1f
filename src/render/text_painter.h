#pragma once
// Text fields drawn with pango: the font of the UI font registry found through fontconfig (a name that is
// not installed draws with the CJK fallback font and is logged once), the field's size, colour,
// alignment, wrapping at the field's width or one line with an ellipsis. Characters that no font has
// come out as pango's boxes and are logged once per text.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <set>
#include <string>

namespace ui {
class TextField;
}

namespace render {

// The family drawn when a font of the registry is not installed: it covers Latin and CJK.
inline constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";

class TextPainter {
  public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws the field inside (0, 0, width, height) of the user space of `cr`; returns how many of its
    // characters had no glyph.
    int Draw(cairo_t* cr, const ui::TextField& field, float alpha);
    // The installed family that a font name of the registry draws with.
    const std::string& FamilyFor(const std::string& font);

  private:
    PangoContext* m_context = nullptr;
    std::map<std::string, std::string> m_families;
    std::set<std::string> m_reported;
};

}  // namespace render
