/*
 * Compiles a pattern into steps and runs them over a path, keeping the set of positions reachable
 * after each step. Nothing is retried, so several wildcards in one pattern do not multiply the
 * work. The leading literal text is also kept apart as the prefix, but it remains an ordinary step
 * that Matches checks again.
 */
#include "glob.h"

#include <algorithm>
#include <string_view>

namespace pack {

Glob::Glob(const std::string& pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
            const bool slash = i + 2 < pattern.size() && pattern[i + 2] == '/';
            m_steps.push_back({slash ? Kind::AnyFolders : Kind::AnyAcross, {}});
            i += slash ? 2 : 1;
        } else if (c == '*') {
            m_steps.push_back({Kind::AnyInLevel, {}});
        } else if (c == '?') {
            m_steps.push_back({Kind::OneInLevel, {}});
        } else if (!m_steps.empty() && m_steps.back().kind == Kind::Text) {
            m_steps.back().text += c;
        } else {
            m_steps.push_back({Kind::Text, std::string(1, c)});
        }
    }
    // An empty pattern has no steps: it counts as literal and matches only an empty path.
    m_literal = m_steps.size() <= 1 && (m_steps.empty() || m_steps[0].kind == Kind::Text);
    if (!m_steps.empty() && m_steps[0].kind == Kind::Text) m_prefix = m_steps[0].text;
}

// One row per step of the positions of `path` that the steps so far can reach.
bool Glob::Matches(const std::string& path) const {
    const size_t n = path.size();
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const Step& step : m_steps) {
        // After the swap `next` holds an older row, and the Text and OneInLevel cases only set
        // positions, so stale ones must be cleared.
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        switch (step.kind) {
            case Kind::Text: {
                const size_t len = step.text.size();
                for (size_t i = 0; i + len <= n; ++i)
                    if (reach[i] && std::string_view(path).substr(i, len) == step.text) next[i + len] = 1;
                break;
            }
            case Kind::OneInLevel:
                for (size_t i = 0; i < n; ++i)
                    if (reach[i] && path[i] != '/') next[i + 1] = 1;
                break;
            case Kind::AnyInLevel:
                // next[i - 1] was computed just before, so a run grows to the right until a "/".
                // On "ab/c" from position 0 it reaches 0, 1 and 2, but not 3.
                for (size_t i = 0; i <= n; ++i)
                    next[i] = reach[i] || (i > 0 && next[i - 1] && path[i - 1] != '/');
                break;
            case Kind::AnyAcross:
                for (size_t i = 0; i <= n; ++i) next[i] = reach[i] || (i > 0 && next[i - 1]);
                break;
            case Kind::AnyFolders:  // nothing, or anything that ends with "/"
                for (size_t i = 0; i <= n; ++i) {
                    next[i] = reach[i] || (any && i > 0 && path[i - 1] == '/');
                    // Updated after next[i], so `any` covers only positions before i. On
                    // "a/b/c.png" from 0 the step reaches 0, 2 and 4.
                    any = any || reach[i];
                }
                break;
        }
        reach.swap(next);
    }
    // Only the end position counts, so the pattern must cover the whole path.
    return reach[n] != 0;
}

}  // namespace pack
