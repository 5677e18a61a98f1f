/*
 * Goes through a content folder's data assets in sorted order, picks out the skill timelines by
 * the class their JSON states, and gathers the problems of all files before printing them. The
 * engine's default log output is switched off during the scan and put back before the report. The
 * exit status follows from whether a problem was gathered.
 */
#include "check_skills.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "battle/battle_data_asset.h"
#include "battle/skill_edit_helper.h"
#include "engine/engine_log.h"
#include "engine/file_layer.h"

namespace pack {
namespace {

namespace fs = std::filesystem;

// The extension is lowered first, so "A.ASSET" counts too; the lambda takes an unsigned char
// because std::tolower is undefined for other negative values.
bool IsDataAsset(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".asset";
}

// The data assets of the folder as paths relative to it ("/" separators), sorted.
std::vector<std::string> DataAssets(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry :
         fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
        if (entry.is_regular_file() && IsDataAsset(entry.path()))
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The problems of one file, none for data assets that are not skill timelines.
std::vector<std::string> CheckFile(const std::string& folder, const std::string& file, bool& isTimeline) {
    isTimeline = false;
    std::string text, error;
    // A file that cannot be read is a problem even though its class is still unknown.
    if (!engine::FileLayer::ReadAll(engine::FileLayer::Join(folder, file), text, &error)) return {error};
    // With exceptions off, text that is not JSON comes back as a discarded value, and the file is
    // passed over like one of another class.
    const auto json = VODAdiv::BattleJson::parse(text, nullptr, false);
    if (json.is_discarded() || VODAdiv::BattleDataClassOf(json) != "SO_SkillInfo") return {};
    isTimeline = true;
    VODAdiv::SO_SkillInfo info;
    if (!VODAdiv::ReadBattleData(json, info, error)) return {file + ": " + error};
    std::vector<std::string> problems;
    for (const std::string& missing : host::SkillEditHelper::CheckResPath(info, folder))
        problems.push_back(file + ": missing asset " + missing);
    return problems;
}

}  // namespace

int CheckSkills(const std::string& contentFolder, std::ostream& out, std::ostream& err) {
    std::error_code ec;
    // The error_code overload makes a missing path answer false instead of throwing.
    if (!fs::is_directory(contentFolder, ec)) {
        err << "gamehost-pack: " << contentFolder << " is not a folder\n";
        return 1;
    }
    // The report names every missing asset; the helper's own log lines would only repeat them.
    const bool logged = engine::EngineLog::DefaultOutput();
    engine::EngineLog::SetDefaultOutput(false);
    size_t timelines = 0;
    std::vector<std::string> problems;
    for (const std::string& file : DataAssets(contentFolder)) {
        bool isTimeline = false;
        for (std::string& problem : CheckFile(contentFolder, file, isTimeline))
            problems.push_back(std::move(problem));
        timelines += isTimeline ? 1 : 0;
    }
    engine::EngineLog::SetDefaultOutput(logged);
    for (const std::string& problem : problems) out << problem << "\n";
    if (!problems.empty()) return 1;
    out << "ok: " << timelines << (timelines == 1 ? " skill timeline" : " skill timelines")
        << ", every asset found\n";
    return 0;
}

}  // namespace pack
