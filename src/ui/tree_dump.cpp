/*
 * Walks a UI tree depth first and writes one line per object, parent before children in their
 * stored order. Each line joins position, non-default properties, the object's Describe text and,
 * for components, controller and transition state.
 */
#include "ui/tree_dump.h"

#include <cstdio>

#include "ui/ui_component.h"

namespace ui {

namespace {

// %g drops trailing zeros and keeps six significant digits: 90 prints as "90", 0.5 as "0.5".
std::string Number(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string Line(const UIObject& o, bool hidden) {
    const engine::Rect r = o.RectInRoot();
    std::string line = std::string(o.typeName()) + " " + Quoted(o.name()) + " (" + Number(r.x) + "," +
                       Number(r.y) + " " + Number(r.width) + "x" + Number(r.height) + ")";
    if (o.sortingOrder() != 0) line += " order=" + std::to_string(o.sortingOrder());
    if (o.alpha() != 1) line += " alpha=" + Number(o.alpha());
    if (o.scaleX() != 1 || o.scaleY() != 1) line += " scale=" + Number(o.scaleX()) + "," + Number(o.scaleY());
    if (o.z() != 0) line += " z=" + Number(o.z());
    if (hidden) line += " hidden";
    // Describe may return nothing; the test avoids a trailing space.
    if (std::string own = o.Describe(); !own.empty()) line += " " + own;
    if (const auto* c = dynamic_cast<const UIComponent*>(&o)) {
        for (const auto& ctrl : c->controllers())
            line +=
                " " + ctrl->name() + "=" + std::to_string(ctrl->selectedIndex()) + ":" + ctrl->selectedPage();
        for (const auto& t : c->transitions())
            if (t->playing()) line += " playing=" + t->name();
    }
    return line;
}

void Dump(const UIObject& o, int depth, bool includeHidden, std::vector<std::string>& out) {
    const bool hidden = !o.isVisible();
    // Returning here drops the whole subtree, so a hidden top gives an empty result unless hidden
    // objects are included.
    if (hidden && !includeHidden) return;
    out.push_back(std::string(depth * 2, ' ') + Line(o, hidden));
    if (const auto* c = dynamic_cast<const UIComponent*>(&o))
        for (const auto& child : c->children()) Dump(*child, depth + 1, includeHidden, out);
}

}  // namespace

std::vector<std::string> DumpTree(const UIObject& top, bool includeHidden) {
    std::vector<std::string> out;
    Dump(top, 0, includeHidden, out);
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // The backslash is escaped as well, so a literal backslash followed by n stays distinct
        // from a line break, which becomes \n.
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace ui
