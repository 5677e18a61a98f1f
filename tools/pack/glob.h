#pragma once
// File name patterns of the build rules: "*" matches within one folder level, "**" across levels ("**/"
// also matches no folder at all), "?" one character other than "/"; everything else matches itself. Line
// breaks in names match too, so the rules can refuse such names instead of skipping them.
//
// A pattern is compiled once into steps and matched without regular expressions, in time proportional to
// the steps times the path's length; `prefix()` (the text before the first wildcard) lets a caller narrow
// a sorted file list before matching.
#include <string>
#include <vector>

namespace pack {

class Glob {
  public:
    explicit Glob(const std::string& pattern);
    bool Matches(const std::string& path) const;
    // A pattern without wildcards names one file.
    bool IsLiteral() const { return m_literal; }
    // Every path the pattern matches starts with this text.
    const std::string& prefix() const { return m_prefix; }

  private:
    enum class Kind { Text, AnyInLevel, AnyAcross, AnyFolders, OneInLevel };
    struct Step {
        Kind kind;
        std::string text;  // for Text
    };
    std::vector<Step> m_steps;
    std::string m_prefix;
    bool m_literal = true;
};

}  // namespace pack
