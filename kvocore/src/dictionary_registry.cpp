#include "dictionary_registry.h"

namespace kvocore {

DictionaryRegistry::Handle DictionaryRegistry::Add(const StringMap& items) {
    Handle handle = ++m_lastHandle;
    Dictionary& dict = m_dictionaries[handle];
    for (const auto& item : items) {
        dict.items.push_back(item);
        Handle key = ++m_lastHandle;
        dict.keys.push_back(key);
        m_keys[key] = Key{handle, dict.items.size() - 1};
    }
    m_order.push_back(handle);
    if (m_order.size() > kKeptDictionaries) RetireOldest();
    return handle;
}

DictionaryRegistry::Handle DictionaryRegistry::NewCursor(Handle dict) {
    auto it = m_dictionaries.find(dict);
    if (it == m_dictionaries.end()) return 0;
    Handle cursor = ++m_lastHandle;
    m_cursors[cursor] = Cursor{dict, 0};
    it->second.cursors.push_back(cursor);
    if (it->second.cursors.size() > kKeptCursors) {
        m_cursors.erase(it->second.cursors.front());
        it->second.cursors.pop_front();
    }
    return cursor;
}

bool DictionaryRegistry::HasNext(Handle dict, Handle cursor) const {
    auto c = m_cursors.find(cursor);
    if (c == m_cursors.end() || c->second.dict != dict) return false;
    return c->second.next < m_dictionaries.at(dict).items.size();
}

DictionaryRegistry::Handle DictionaryRegistry::NextKey(Handle dict, Handle cursor) {
    if (!HasNext(dict, cursor)) return 0;
    Cursor& c = m_cursors.at(cursor);
    return m_dictionaries.at(dict).keys[c.next++];
}

std::optional<std::string> DictionaryRegistry::Value(Handle dict, Handle key) const {
    auto k = m_keys.find(key);
    if (k == m_keys.end() || k->second.dict != dict) return std::nullopt;
    return m_dictionaries.at(dict).items[k->second.index].second;
}

std::optional<std::string> DictionaryRegistry::KeyText(Handle key) const {
    auto k = m_keys.find(key);
    if (k == m_keys.end()) return std::nullopt;
    return m_dictionaries.at(k->second.dict).items[k->second.index].first;
}

void DictionaryRegistry::RetireOldest() {
    auto it = m_dictionaries.find(m_order.front());
    for (Handle cursor : it->second.cursors) m_cursors.erase(cursor);
    for (Handle key : it->second.keys) m_keys.erase(key);
    m_dictionaries.erase(it);
    m_order.pop_front();
}

}  // namespace kvocore
