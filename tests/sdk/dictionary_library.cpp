// A test-only native library exporting kvocore's dictionary reader over three fixed dictionaries:
//   1: "gold"="10", "vip"="3", "gold"="25" (a repeated key)   2: no keys
//   3: a key without text (value "lost"), then "name" without a value
// Handles are small numbers; a cursor is the dictionary's own handle; strings are malloc'd copies.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kvocore.h"

namespace {

struct Entry {
    const char* key;
    const char* value;
};

const Entry kGold[] = {{"gold", "10"}, {"vip", "3"}, {"gold", "25"}};
const Entry kOdd[] = {{nullptr, "lost"}, {"name", nullptr}};

struct Dictionary {
    const Entry* entries;
    int count;
    int next;
};

Dictionary g_dictionaries[] = {{nullptr, 0, 0}, {kGold, 3, 0}, {nullptr, 0, 0}, {kOdd, 2, 0}};

Dictionary* Find(const void* handle) {
    auto id = reinterpret_cast<std::uintptr_t>(handle);
    return id >= 1 && id <= 3 ? &g_dictionaries[id] : nullptr;
}

// A key handle is 16 * dictionary + index + 1.
const Entry* KeyEntry(const KvoString* key) {
    auto id = reinterpret_cast<std::uintptr_t>(key);
    Dictionary* d = Find(reinterpret_cast<const void*>(id / 16));
    int index = static_cast<int>(id % 16) - 1;
    return d && index >= 0 && index < d->count ? &d->entries[index] : nullptr;
}

char* Copy(const char* text) {
    return text ? strdup(text) : nullptr;
}

}  // namespace

extern "C" {

KVOCORE_API KvoCursor* CDictionayAllKeys(KvoDictionary* dict) {
    Dictionary* d = Find(dict);
    if (!d) return nullptr;
    d->next = 0;
    return reinterpret_cast<KvoCursor*>(dict);
}

KVOCORE_API int CDictionayHasNext(KvoDictionary* dict, KvoCursor*) {
    Dictionary* d = Find(dict);
    return d && d->next < d->count ? 1 : 0;
}

KVOCORE_API KvoString* CDictionayNextKey(KvoDictionary* dict, KvoCursor*) {
    Dictionary* d = Find(dict);
    if (!d || d->next >= d->count) return nullptr;
    auto id = reinterpret_cast<std::uintptr_t>(dict) * 16 + static_cast<std::uintptr_t>(++d->next);
    return reinterpret_cast<KvoString*>(id);
}

KVOCORE_API char* CDictionayNextStringValue(KvoDictionary*, KvoCursor*, KvoString* key) {
    const Entry* e = KeyEntry(key);
    return e ? Copy(e->value) : nullptr;
}

KVOCORE_API char* Safe2String(KvoString* key) {
    const Entry* e = KeyEntry(key);
    return e ? Copy(e->key) : nullptr;
}

}  // extern "C"
