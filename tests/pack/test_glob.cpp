/*
 * Tests the path patterns of pack::Glob against a table of pattern, path and expected answer, then
 * its check for literal patterns and its fixed prefix.
 */
#include <gtest/gtest.h>

#include "glob.h"

namespace {

TEST(Glob, MatchesWithinAndAcrossFolderLevels) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"Assets/UI/*.png", "Assets/UI/a.png", true},
        {"Assets/UI/*.png", "Assets/UI/sub/a.png", false},
        {"Assets/**", "Assets/UI/sub/a.png", true},
        {"Assets/**/*.png", "Assets/a.png", true},
        {"Assets/**/*.png", "Assets/UI/sub/a.png", true},
        {"Assets/**/*.png", "Assets/UI/a.pngx", false},
        {"Assets/a?.txt", "Assets/ab.txt", true},
        {"Assets/a?.txt", "Assets/a/.txt", false},
        {"Assets/a+b(1).txt", "Assets/a+b(1).txt", true},
        {"Assets/a.txt", "Assets/aXtxt", false},
        {"Assets/**", "Assets/line\nbreak.txt", true},
        {"**/*.png", "a.png", true},
        {"**/*.png", "x/y/a.png", true},
        {"a/**/b/*.txt", "a/b/c.txt", true},
        {"a/**/b/*.txt", "a/x/y/b/c.txt", true},
        {"a/**/b/*.txt", "a/xb/c.txt", false},
        {"a/*/c", "a//c", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXb/c", false},
        {"**", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pack::Glob(c.pattern).Matches(c.path), c.matches) << c.pattern << " " << c.path;
    EXPECT_TRUE(pack::Glob("Assets/a.txt").IsLiteral());
    EXPECT_FALSE(pack::Glob("Assets/*.txt").IsLiteral());
    // The prefix is the fixed text ahead of the wildcard, and it is empty when the pattern begins
    // with one.
    EXPECT_EQ(pack::Glob("Assets/UI/*.png").prefix(), "Assets/UI/");
    EXPECT_EQ(pack::Glob("**/*.png").prefix(), "");
}

}  // namespace
