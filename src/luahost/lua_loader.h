#pragma once
// LuaLoader: the script loader of the Lua host. The binding layer asks it for the bytes of every script
// that a state runs or requires (State::SetScriptReader).
//
// ReadFile(name) looks in this order:
//   "name#A", and a source name ending in ".lua" (what the reload helper hands to DoFile): a file found
//     through the search paths, each a pattern whose "?" stands for the name (".lua" added when missing);
//   any other name: the text asset BindingScriptFolder() + name + ".lua.txt", then
//     "Assets/Code/LuaFramework/Lua/" + name + ".lua.txt" (the suffix is not doubled, so "Main" and
//     "Main.lua.txt" reach the same asset). An asset no active manifest lists is skipped without a load.
//
// Reference counts (main thread only): every text asset read keeps the reference its load took, one per
// read, in `assets()` until Clear() gives them all back; the destructor clears.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {
class Asset;
}

namespace host {

class LuaLoader {
  public:
    static constexpr std::string_view kFileSystemMark = "#A";
    static constexpr std::string_view kScriptSuffix = ".lua.txt";
    static constexpr std::string_view kGameScriptFolder = "Assets/Code/LuaFramework/Lua/";
    // Asset folder of the binding layer's own scripts: "Assets" + LuaConst::bindingLuaFolder + "/".
    static std::string BindingScriptFolder();

    LuaLoader() = default;
    ~LuaLoader();
    LuaLoader(const LuaLoader&) = delete;
    LuaLoader& operator=(const LuaLoader&) = delete;

    // Adds the pattern folder + "/?" (a folder ending in "/" gets no second one).
    void AddSearchPath(const std::string& folder);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }
    // The first existing file of the name through the search paths; empty when none. A search path inside
    // the expansion file (an archive next to the application) finds and reads its entries there.
    std::string FindFile(std::string_view name) const;

    std::optional<std::string> ReadFile(std::string_view fileName);

    // Gives back one reference per handle and empties the list.
    void Clear();
    const std::vector<std::shared_ptr<Strata::Asset>>& assets() const { return m_assets; }

  private:
    std::optional<std::string> ReadSourceFile(std::string_view name) const;
    std::optional<std::string> ReadTextAsset(const std::string& path);

    std::vector<std::string> m_searchPaths;
    std::vector<bool> m_insideArchive;  // per search path: it names entries of the expansion file
    std::vector<std::shared_ptr<Strata::Asset>> m_assets;
};

}  // namespace host
