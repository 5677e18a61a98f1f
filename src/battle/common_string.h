/*
 * Holds fixed names as compile-time string views, so comparing with one of them allocates nothing.
 * Such a comparison is exact: case counts, and a name that merely contains the text does not
 * match.
 */
#pragma once
// Strings that battle code compares names with.
#include <string_view>

namespace LuaFramework {

class CommonString {
  public:
    static constexpr std::string_view Null_Name = "null";
    static constexpr std::string_view ZERONUMBER_Name = "0";
    static constexpr std::string_view Clone_Name = "(Clone)";
    static constexpr std::string_view Ambush_Name = "Ambush";
    static constexpr std::string_view Hero_Name = "Hero";
    static constexpr std::string_view CommonSkillsLogic_Name = "CommonSkillsLogic";
    static constexpr std::string_view EmbattleFrame_Name = "embattleFrame_";
    static constexpr std::string_view EmptyStr = "";
};

}  // namespace LuaFramework
