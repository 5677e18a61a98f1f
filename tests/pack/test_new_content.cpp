// `gamehost-pack new`: the built-in template is content/minimal, file for file, and the game's name goes
// where the manifest name and the product name are.
#include <gtest/gtest.h>

#include <set>

#include "content_template.h"
#include "engine/file_layer.h"
#include "new_content.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Compares the built-in template with the folder it is made from, then writes new content into
// temporary folders and reads the files back. The tests work on bytes on disk, so they depend on
// nothing WriteNewContent keeps in memory. Read drops ReadAll's result: a file that cannot be read
// is noticed by the comparison that uses its bytes.
std::string Read(const fs::path& path) {
    std::string bytes;
    engine::FileLayer::ReadAll(path.string(), bytes);
    return bytes;
}

TEST(ContentTemplate, IsContentMinimalFileForFile) {
    const fs::path minimal = GAMEHOST_MINIMAL_DIR;
    // Sets make the comparison independent of listing order and show a file missing on either
    // side.
    std::set<std::string> onDisk, built;
    // generic_string gives forward slashes on any platform, the form the template's paths are
    // compared in.
    for (const auto& entry : fs::recursive_directory_iterator(minimal))
        if (entry.is_regular_file()) onDisk.insert(entry.path().lexically_relative(minimal).generic_string());
    for (const pack::TemplateFile& file : pack::ContentTemplate()) {
        built.insert(std::string(file.path));
        EXPECT_EQ(file.bytes, Read(minimal / std::string(file.path))) << file.path;
    }
    EXPECT_EQ(built, onDisk) << "tools/pack/CMakeLists.txt lists the template's files";
}

TEST(NewContent, PutsTheNameIntoTheRulesAndTheWebAnswer) {
    testing_support::TempDir dir;
    std::string error;
    ASSERT_TRUE(pack::WriteNewContent("MyGame", dir.path() / "game", error)) << error;
    const std::string rules = Read(dir.path() / "game/build.json");
    // The manifest name is the lower-case form, the product name keeps its capitals.
    EXPECT_NE(rules.find(R"("manifest": "mygame")"), std::string::npos) << rules;
    EXPECT_NE(rules.find(R"("productName": "MyGame")"), std::string::npos) << rules;
    const std::string answers = Read(dir.path() / "game/server/web_answers.json");
    EXPECT_NE(answers.find(R"("version_info": "mygame")"), std::string::npos) << answers;
    EXPECT_EQ(Read(dir.path() / "game/Boot/Boot.scene"),
              Read(fs::path(GAMEHOST_MINIMAL_DIR) / "Boot/Boot.scene"));
}

TEST(NewContent, RefusesBadNamesAndFoldersInUse) {
    testing_support::TempDir dir;
    dir.Write("used/keep.txt", "mine");
    dir.Write("file", "a file");
    struct Case {
        std::string name;
        fs::path folder;
        std::string error;
    };
    // The first three fail on the name, with folders that do not exist; the last two have a good
    // name, so the folder must be the reason.
    const Case cases[] = {
        {"", dir.path() / "a", "must be letters"},          {"../up", dir.path() / "b", "must be letters"},
        {"has space", dir.path() / "c", "must be letters"}, {"Game", dir.path() / "used", "is not empty"},
        {"Game", dir.path() / "file", "is not a folder"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(pack::WriteNewContent(c.name, c.folder, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(Read(dir.path() / "used/keep.txt"), "mine");
}

}  // namespace
