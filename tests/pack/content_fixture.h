/*
 * Supplies the pack tests with input, a way to run the packer and a way to read its output. A test
 * calls MakeContent, then Pack, which runs the command line inside the test process, then ReadTree
 * on the output folder. Images and sound are built in code, so repeated runs start from the same
 * bytes.
 */
#pragma once
// A small content folder with build rules, written by each test into its own temporary folder, and a
// reader of whole output trees for byte comparisons.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "command_line.h"
#include "engine/file_layer.h"
#include "engine/image.h"
#include "support/temp_dir.h"

namespace pack_test {

inline std::string Png(int w, int h) {
    engine::Image image{w, h, {}};
    // Red grows by 9 per pixel and wraps at 256, so pixel 28 has 252 and pixel 29 has 5.
    // Neighbouring pixels thus differ, which a plain fill would not give.
    for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {uint8_t(i * 9), 40, 200, 255});
    std::string png, error;
    engine::EncodePng(image, png, error);
    return png;
}

// A mono 16-bit WAV file of 8000 samples per second holding 4 samples.
inline std::string Wav() {
    // Numbers are stored low byte first: 0x40 0x1f is 8000 samples and 0x80 0x3e is 16000 bytes
    // per second. The data size 8 is 4 samples of 2 bytes, and 44 is the whole file of 52 bytes
    // less the first 8.
    const unsigned char header[44] = {'R', 'I', 'F',  'F',  44,  0,   0,    0,    'W', 'A', 'V',
                                      'E', 'f', 'm',  't',  ' ', 16,  0,    0,    0,   1,   0,
                                      1,   0,   0x40, 0x1f, 0,   0,   0x80, 0x3e, 0,   0,   2,
                                      0,   16,  0,    'd',  'a', 't', 'a',  8,    0,   0,   0};
    return std::string(reinterpret_cast<const char*>(header), sizeof header) + std::string(8, '\0');
}

// The bundle "lua" belongs to both groups and "data" to none. Boot/Boot.scene matches no bundle
// and is named only as the first scene.
inline const char* kRules = R"({
  "manifest": "game",
  "version": 7,
  "appVersion": "1.2.0",
  "writePack": true,
  "bundles": [
    {"name": "ui/atlas", "files": ["Assets/ResSource/UI/*.png"], "builtin": true},
    {"name": "ui/icons", "files": ["Assets/ResSource/UI/*.sprite"], "builtin": true},
    {"name": "lua", "files": ["Assets/LuaAssetBundle/**"]},
    {"name": "scenes", "files": ["Assets/Scenes/Login.scene", "Assets/Prefabs/*.prefab"]},
    {"name": "data", "files": ["Assets/ResSource/Config/**", "Assets/Sound/Click.wav"]}
  ],
  "groups": {"base": ["ui/atlas", "ui/icons", "lua"], "battle": ["scenes", "lua"]},
  "app": {"productName": "Demo", "firstScene": "Boot/Boot.scene",
          "streamingAssets": {"Splash.png": "LocalRes/Splash.png", "Pictures/Logo.png": "LocalRes/Logo.png"}}
})";

// Passing other rules changes build.json alone; the assets stay the same.
inline void MakeContent(const testing_support::TempDir& dir, const std::string& rules = kRules) {
    dir.Write("content/build.json", rules);
    dir.Write("content/Assets/ResSource/UI/Atlas.png", Png(8, 4));
    // The sprite is in "ui/icons" but its texture is in "ui/atlas", so one bundle refers to
    // another. The rectangle covers the left half of the 8 by 4 image.
    dir.Write("content/Assets/ResSource/UI/Icon.sprite",
              R"({"texture": "Assets/ResSource/UI/Atlas.png", "rect": [0, 0, 4, 4]})");
    dir.Write("content/Assets/LuaAssetBundle/Game/Main.lua.txt", "Main = {}\n");
    dir.Write("content/Assets/LuaAssetBundle/Core/Util.lua.txt", "Util = {}\n");
    dir.Write("content/Assets/Scenes/Login.scene", R"({"name": "Login", "nodes": [{"name": "Canvas"}]})");
    dir.Write("content/Assets/Prefabs/Enemy.prefab", R"({"name": "Enemy"})");
    dir.Write("content/Assets/ResSource/Config/TipsConfig.json", R"({"tip": "hello"})");
    dir.Write("content/Assets/ResSource/Config/Hero.asset", R"({"hp": 3})");
    dir.Write("content/Assets/Sound/Click.wav", Wav());
    dir.Write("content/Boot/Boot.scene", R"({"name": "Boot", "nodes": [{"name": "Main"}]})");
    dir.Write("content/gameconfig.json", R"({"gameUrl": "http://127.0.0.1:8000/", "source": "0"})");
    dir.Write("content/LocalRes/Splash.png", Png(4, 4));
    dir.Write("content/LocalRes/Logo.png", Png(3, 2));
    dir.Write("content/notes.txt", "not claimed by any rule\n");
}

struct PackRun {
    int status = 0;
    std::string out, err;
};

// Both streams are captured as strings, so a test can check messages as well as the exit status.
inline PackRun Pack(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    PackRun r;
    r.status = pack::RunCommandLine(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Every file under `root` by its relative path, with its bytes.
inline std::map<std::string, std::string> ReadTree(const std::string& root) {
    // A sorted map makes the result independent of the order in which the directory is listed, so
    // two trees can be compared with ==.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        // Folders are not recorded, so an empty one makes no difference to a comparison.
        if (!e.is_regular_file()) continue;
        std::string bytes;
        engine::FileLayer::ReadAll(e.path().string(), bytes);
        // Relative paths with forward slashes give the same keys for trees under different roots.
        files[std::filesystem::relative(e.path(), root).generic_string()] = bytes;
    }
    return files;
}

}  // namespace pack_test
