// Dictionary reader entry points over the handles of DictionaryRegistry.

#include "kvocore.h"
#include "sandbox.h"

namespace {

using kvocore::CopyToC;
using kvocore::DictionaryRegistry;
using kvocore::Sandbox;

template <class T>
DictionaryRegistry::Handle Id(T* handle) {
    return reinterpret_cast<DictionaryRegistry::Handle>(handle);
}

template <class T>
T* AsHandle(DictionaryRegistry::Handle id) {
    return reinterpret_cast<T*>(id);
}

}  // namespace

extern "C" {

KvoCursor* CDictionayAllKeys(KvoDictionary* dict) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return AsHandle<KvoCursor>(sb.dictionaries.NewCursor(Id(dict)));
}

int CDictionayHasNext(KvoDictionary* dict, KvoCursor* cursor) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return sb.dictionaries.HasNext(Id(dict), Id(cursor)) ? 1 : 0;
}

KvoString* CDictionayNextKey(KvoDictionary* dict, KvoCursor* cursor) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return AsHandle<KvoString>(sb.dictionaries.NextKey(Id(dict), Id(cursor)));
}

char* CDictionayNextStringValue(KvoDictionary* dict, KvoCursor*, KvoString* key) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return CopyToC(sb.dictionaries.Value(Id(dict), Id(key)));
}

char* Safe2String(KvoString* text) {
    Sandbox& sb = Sandbox::Get();
    std::lock_guard lock(sb.mutex);
    return CopyToC(sb.dictionaries.KeyText(Id(text)));
}

}  // extern "C"
