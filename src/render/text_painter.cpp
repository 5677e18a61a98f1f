/*
 * Lays out and draws one text field at a time with pango, through a single pango context made once
 * without hinting. Draw asks FamilyFor for an installed family, builds a layout in the field's
 * units, places it vertically and shows it. Family lookups are cached by name, and the texts
 * already reported are remembered, so repeated drawing does not repeat the warnings.
 */
#include "render/text_painter.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include "engine/engine_log.h"
#include "ui/text_field.h"

namespace render {

namespace {

// The family fontconfig picks for `name`, or "" when it has none at all.
std::string MatchFamily(const std::string& name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Both substitutions have to be done before FcFontMatch: the first applies the configured
    // rules, the second fills in defaults that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    // The string belongs to `match`, so it is copied before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

PangoAlignment AlignmentOf(ui::TextField::Align align) {
    switch (align) {
        case ui::TextField::Align::Center:
            return PANGO_ALIGN_CENTER;
        case ui::TextField::Align::Right:
            return PANGO_ALIGN_RIGHT;
        case ui::TextField::Align::Left:
            break;
    }
    return PANGO_ALIGN_LEFT;
}

}  // namespace

TextPainter::TextPainter() {
    m_context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics keep a layout the same at every scale of the window.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
}

TextPainter::~TextPainter() {
    g_object_unref(m_context);
}

// Fontconfig offers its closest font even when the wanted one is missing, so only an equal name,
// ignoring case, counts as installed. The answer is cached, fallback included, so the warning
// comes once per name. The returned reference stays valid as other names are added, because a map
// does not move its elements.
const std::string& TextPainter::FamilyFor(const std::string& font) {
    auto it = m_families.find(font);
    if (it != m_families.end()) return it->second;
    const std::string match = font.empty() ? std::string() : MatchFamily(font);
    std::string family = font;
    if (font.empty() || strcasecmp(match.c_str(), font.c_str()) != 0) {
        family = kFallbackFamily;
        if (!font.empty())
            engine::EngineLog::Warning("render: font " + font + " is not installed; drawing with " + family);
    }
    return m_families.emplace(font, std::move(family)).first->second;
}

int TextPainter::Draw(cairo_t* cr, const ui::TextField& field, float alpha) {
    if (field.text().empty() || field.width() <= 0) return 0;
    // Brings the context in line with the transform and target of `cr`; this has to come before
    // the layout is made and measured.
    pango_cairo_update_context(cr, m_context);
    PangoLayout* layout = pango_layout_new(m_context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, FamilyFor(field.resolvedFont()).c_str());
    // An absolute size is in user units rather than points. Pango counts in 1/1024 units, so a
    // size of 20 is passed as 20480.
    pango_font_description_set_absolute_size(font, field.fontSize() * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout has taken its own copy of the description.
    pango_font_description_free(font);

    pango_layout_set_width(layout, static_cast<int>(field.width() * PANGO_SCALE));
    pango_layout_set_alignment(layout, AlignmentOf(field.align()));
    if (field.singleLine()) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        // The width set above becomes the limit at which the line is cut with an ellipsis; in the
        // other branch it is where lines wrap, inside a word if the word alone is too wide.
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, field.text().c_str(), static_cast<int>(field.text().size()));

    int textWidth = 0, textHeight = 0;
    pango_layout_get_size(layout, &textWidth, &textHeight);
    const double height = static_cast<double>(textHeight) / PANGO_SCALE;
    double top = 0;
    // A text 24 high in a field 40 high starts at 8 for Middle and at 16 for Bottom. Text taller
    // than the field gets a negative start and begins above it.
    if (field.verticalAlign() == ui::TextField::VerticalAlign::Middle) top = (field.height() - height) / 2;
    if (field.verticalAlign() == ui::TextField::VerticalAlign::Bottom) top = field.height() - height;

    const engine::Color& c = field.color();
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
    cairo_move_to(cr, 0, top);
    pango_cairo_show_layout(cr, layout);
    // Read while the layout still exists; the count is returned on every draw, even when the
    // warning is held back.
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    if (unknown > 0 && m_reported.insert(field.text()).second)
        engine::EngineLog::Warning("render: " + std::to_string(unknown) + " characters of text " +
                                   field.name() + " have no glyph in any installed font");
    return unknown;
}

}  // namespace render
