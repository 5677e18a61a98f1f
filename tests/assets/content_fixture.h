#pragma once
// Test content made by the content build (gamehost-pack's library): a content folder with its
// build.json written from a map of files, built into an output folder with the update server's layout
// and an application package, signed when a key file is given. With GAMEHOST_TEST_PARALLEL_DOWNLOADS=N
// in the environment the package fetches N files at once (the rules' "app.parallelDownloads"), so a
// second run of the update tests covers the parallel fetch.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "content_build.h"

namespace assets_test {

// The rules with the parallel fetch of the environment, if any; rules that do not parse stay as they are.
inline std::string WithTestParallelDownloads(const std::string& rules) {
    const char* n = std::getenv("GAMEHOST_TEST_PARALLEL_DOWNLOADS");
    if (!n || !*n) return rules;
    auto j = nlohmann::ordered_json::parse(rules, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("app") || !j["app"].is_object()) return rules;
    j["app"]["parallelDownloads"] = std::atoi(n);
    return j.dump(2);
}

// Writes `files` (relative path to bytes) and `rules` as build.json under `contentFolder`, then builds
// into `outputFolder`. Returns the build's error, empty on success.
inline std::string BuildContent(const std::string& contentFolder, const std::string& rules,
                                const std::map<std::string, std::string>& files,
                                const std::string& outputFolder, const std::string& signKeyFile = "") {
    namespace fs = std::filesystem;
    fs::remove_all(contentFolder);
    auto write = [&](const std::string& relative, const std::string& bytes) {
        const fs::path path = fs::path(contentFolder) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    write("build.json", WithTestParallelDownloads(rules));
    for (const auto& [path, bytes] : files) write(path, bytes);
    pack::BuildOptions options;
    options.contentFolder = contentFolder;
    options.outputFolder = outputFolder;
    options.signKeyFile = signKeyFile;
    pack::BuildResult result;
    std::string error;
    pack::BuildContent(options, result, error);
    return error;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace assets_test
