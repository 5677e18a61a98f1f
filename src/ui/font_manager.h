#pragma once
// The font registry: fonts by name, with aliases and a default font. Asking for a name that nothing was
// registered under makes a font of that name (the platform's font of that name) and keeps it.
#include <map>
#include <memory>
#include <string>

namespace ui {

class Font {
  public:
    explicit Font(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

  private:
    std::string m_name;
};

class FontManager {
  public:
    // Registers `font` under its own name, and also under `alias` when that is not empty.
    static void RegisterFont(std::shared_ptr<Font> font, const std::string& alias = {});
    static void UnregisterFont(const std::string& name);
    // The font registered under `name` (the default font's name when `name` is empty).
    static std::shared_ptr<Font> GetFont(const std::string& name);
    static bool IsRegistered(const std::string& name);

    static const std::string& defaultFont();
    static void SetDefaultFont(std::string name);

    // Forgets every font and alias; the default font name stays.
    static void Clear();

  private:
    static std::map<std::string, std::shared_ptr<Font>>& Fonts();
};

}  // namespace ui
