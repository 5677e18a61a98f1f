/*
 * Keeps one process-wide map from names to shared fonts, in which an alias is simply a second key
 * to the same object.
 */
#include "ui/font_manager.h"

namespace ui {

namespace {
std::string& DefaultName() {
    static std::string name;
    return name;
}
}  // namespace

std::map<std::string, std::shared_ptr<Font>>& FontManager::Fonts() {
    static std::map<std::string, std::shared_ptr<Font>> fonts;
    return fonts;
}

void FontManager::RegisterFont(std::shared_ptr<Font> font, const std::string& alias) {
    if (!font) return;
    Fonts()[font->name()] = font;
    if (!alias.empty()) Fonts()[alias] = std::move(font);
}

// Drops this one key: the font's other names and the pointers already handed out keep working.
void FontManager::UnregisterFont(const std::string& name) {
    Fonts().erase(name);
}

std::shared_ptr<Font> FontManager::GetFont(const std::string& name) {
    const std::string& key = name.empty() ? DefaultName() : name;
    // operator[] adds an empty slot for an unknown key, and the next line fills that slot in
    // place.
    auto& font = Fonts()[key];
    if (!font) font = std::make_shared<Font>(key);
    return font;
}

bool FontManager::IsRegistered(const std::string& name) {
    return Fonts().contains(name);
}

const std::string& FontManager::defaultFont() {
    return DefaultName();
}
void FontManager::SetDefaultFont(std::string name) {
    DefaultName() = std::move(name);
}

void FontManager::Clear() {
    Fonts().clear();
}

}  // namespace ui
