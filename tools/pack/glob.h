#pragma once
// File name patterns of the build rules: "*" matches within one folder level, "**" across levels ("**/"
// also matches no folder at all), "?" one character other than "/"; everything else matches itself. Line
// breaks in names match too, so the rules can refuse such names instead of skipping them.
#include <regex>
#include <string>

namespace pack {

class Glob {
  public:
    explicit Glob(const std::string& pattern);
    bool Matches(const std::string& path) const { return std::regex_match(path, m_regex); }
    // A pattern without wildcards names one file.
    bool IsLiteral() const { return m_literal; }

  private:
    std::regex m_regex;
    bool m_literal = true;
};

}  // namespace pack
