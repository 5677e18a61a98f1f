#include "luahost/lua_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/asset.h"
#include "assets/obb_reader.h"
#include "assets/versions.h"
#include "framework/app_const.h"

namespace host {

std::string LuaLoader::BindingScriptFolder() {
    return "Assets" + LuaConst::bindingLuaFolder + "/";
}

LuaLoader::~LuaLoader() {
    Clear();
}

namespace {

// True when the folder lies inside a file: the expansion file, whose entries the search path names.
bool InsideArchiveFile(const std::string& folder) {
    std::error_code ec;
    for (std::filesystem::path p(folder); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        if (std::filesystem::is_regular_file(p, ec)) return true;
        if (std::filesystem::exists(p, ec)) return false;
    }
    return false;
}

}  // namespace

void LuaLoader::AddSearchPath(const std::string& folder) {
    m_searchPaths.push_back(folder.ends_with('/') ? folder + "?" : folder + "/?");
    m_insideArchive.push_back(InsideArchiveFile(folder));
}

std::string LuaLoader::FindFile(std::string_view name) const {
    std::string file(name);
    if (!file.ends_with(".lua")) file += ".lua";
    for (size_t i = 0; i < m_searchPaths.size(); ++i) {
        std::string path = m_searchPaths[i];
        for (size_t at = path.find('?'); at != std::string::npos; at = path.find('?', at + file.size()))
            path.replace(at, 1, file);
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
        // The expansion file is opened only for a search path that lies inside a file.
        if (m_insideArchive[i] && LuaFramework::ObbReader::Instance().Contains(path)) return path;
    }
    return {};
}

std::optional<std::string> LuaLoader::ReadFile(std::string_view fileName) {
    if (fileName.ends_with(kFileSystemMark))
        return ReadSourceFile(fileName.substr(0, fileName.size() - kFileSystemMark.size()));
    if (fileName.ends_with(".lua")) return ReadSourceFile(fileName);
    std::string name(fileName);
    if (!name.ends_with(kScriptSuffix)) name += kScriptSuffix;
    if (auto bytes = ReadTextAsset(BindingScriptFolder() + name)) return bytes;
    return ReadTextAsset(std::string(kGameScriptFolder) + name);
}

std::optional<std::string> LuaLoader::ReadSourceFile(std::string_view name) const {
    const std::string path = FindFile(name);
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return LuaFramework::ObbReader::Instance().ReadAll(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> LuaLoader::ReadTextAsset(const std::string& path) {
    // Asking the asset system for a path no manifest lists would log a missing-file error for every
    // script that lives in the second folder.
    if (!Strata::Versions::GetAsset(path)) return std::nullopt;
    std::shared_ptr<Strata::Asset> asset = Strata::Asset::Load(path, engine::AssetType::Text);
    // A failed load gives its reference back itself.
    if (!asset || asset->status != Strata::LoadableStatus::SuccessToLoad) return std::nullopt;
    m_assets.push_back(asset);
    const auto text = asset->Get<engine::TextAsset>();
    if (!text) return std::nullopt;
    return text->text();
}

void LuaLoader::Clear() {
    for (const auto& asset : m_assets) asset->Release();
    m_assets.clear();
}

}  // namespace host
