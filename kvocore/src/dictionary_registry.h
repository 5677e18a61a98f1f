#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kvocore.h"
#include "sandbox_config.h"

namespace kvocore {

// Owns the dictionaries handed out to the host, which never releases them. Handles are plain numbers,
// never addresses, so a stale or made-up handle is recognised and reads as empty. The newest
// `kKeptDictionaries` dictionaries are kept; each keeps its newest `kKeptCursors` cursors.
class DictionaryRegistry {
  public:
    using Handle = std::uintptr_t;  // 0 is the null handle
    static constexpr std::size_t kKeptDictionaries = KVOCORE_KEPT_DICTIONARIES;
    static constexpr std::size_t kKeptCursors = 8;

    Handle Add(const StringMap& items);
    Handle NewCursor(Handle dict);
    bool HasNext(Handle dict, Handle cursor) const;
    Handle NextKey(Handle dict, Handle cursor);
    std::optional<std::string> Value(Handle dict, Handle key) const;
    std::optional<std::string> KeyText(Handle key) const;

  private:
    struct Dictionary {
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<Handle> keys;  // one handle per item, made with the dictionary
        std::deque<Handle> cursors;
    };
    struct Cursor {
        Handle dict;
        std::size_t next;
    };
    struct Key {
        Handle dict;
        std::size_t index;
    };

    void RetireOldest();

    Handle m_lastHandle = 0;
    std::unordered_map<Handle, Dictionary> m_dictionaries;
    std::unordered_map<Handle, Cursor> m_cursors;
    std::unordered_map<Handle, Key> m_keys;
    std::deque<Handle> m_order;  // oldest first
};

}  // namespace kvocore
