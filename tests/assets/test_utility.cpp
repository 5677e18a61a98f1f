/*
 * Table-driven checks of the stateless helpers for size texts, checksums, platform names and
 * relative paths. Each case pairs an input with its expected result, and a failure in most tables
 * prints the input.
 */
#include "assets/utility.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/application.h"
#include "support/temp_dir.h"

namespace {

using Strata::Utility;

TEST(Utility, FormatBytes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Texts carry up to two decimals without trailing zeros: 10486 / 1048576 is about 0.01, hence
    // 1.01 MB. GB is the largest unit, so 5 << 40 bytes give 5 * 1024 = 5120 GB.
    const Case cases[] = {
        {0, "0 B"},
        {5, "5 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1048576, "1 MB"},
        {1024 * 1024 + 10486, "1.01 MB"},
        {3ull << 30, "3 GB"},
        {5ull << 40, "5120 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utility::FormatBytes(c.bytes), c.text) << c.bytes;
}

TEST(Utility, ComputeCRC32OfStreamsAndFiles) {
    std::istringstream stream("123456789");
    EXPECT_EQ(Utility::ComputeCRC32(stream), 0xCBF43926u);
    testing_support::TempDir dir;
    EXPECT_EQ(Utility::ComputeCRC32(dir.Write("f", "123456789")), 0xCBF43926u);
    // A file that cannot be opened yields 0, not an error.
    EXPECT_EQ(Utility::ComputeCRC32(dir / "missing"), 0u);
}

TEST(Utility, PlatformNames) {
    using engine::RuntimePlatform;
    const std::pair<RuntimePlatform, const char*> cases[] = {
        {RuntimePlatform::WindowsPlayer, "Windows"}, {RuntimePlatform::Android, "Android"},
        {RuntimePlatform::IPhonePlayer, "iOS"},      {RuntimePlatform::WebGLPlayer, "WebGL"},
        {RuntimePlatform::Editor, "Unsupported"},
    };
    for (const auto& [platform, name] : cases) {
        engine::Application::SetPlatform(platform);
        EXPECT_EQ(Utility::GetPlatformName(), name);
    }
    // The platform is static state and would otherwise carry over into later tests.
    engine::Application::Reset();
}

TEST(Utility, SafeRelativePaths) {
    // Dots inside a longer part are fine (a..b), but a part that is exactly two dots is refused
    // even where the path stays inside, as in a/.. and backslashes separate parts too.
    const std::pair<const char*, bool> cases[] = {
        {"ui.bundle", true},    {"ui/login.bundle", true}, {"a..b/c", true},    {"", false},
        {"/etc/passwd", false}, {"\\share\\x", false},     {"C:/x", false},     {"..", false},
        {"../x", false},        {"a/../../x", false},      {"a\\..\\x", false}, {"a/..", false},
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(Utility::IsSafeRelativePath(name), safe) << name;
}

}  // namespace
