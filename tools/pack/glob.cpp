#include "glob.h"

#include <cstring>

namespace pack {

Glob::Glob(const std::string& pattern) {
    std::string re;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
            const bool slash = i + 2 < pattern.size() && pattern[i + 2] == '/';
            re += slash ? "([\\s\\S]*/)?" : "[\\s\\S]*";
            i += slash ? 2 : 1;
            m_literal = false;
        } else if (c == '*') {
            re += "[^/]*";
            m_literal = false;
        } else if (c == '?') {
            re += "[^/]";
            m_literal = false;
        } else {
            if (std::strchr(".^$|()[]{}+\\", c)) re += '\\';
            re += c;
        }
    }
    m_regex = std::regex(re, std::regex::ECMAScript);
}

}  // namespace pack
