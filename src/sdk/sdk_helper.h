#pragma once
// Reading a native dictionary handle into a string map.
#include <map>
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"

namespace Kvo {

// The five dictionary entry points of one library.
struct DictionaryReader {
    explicit DictionaryReader(NativeLibrary* library = nullptr)
        : CDictionayAllKeys("CDictionayAllKeys", library),
          CDictionayHasNext("CDictionayHasNext", library),
          CDictionayNextKey("CDictionayNextKey", library),
          Safe2String("Safe2String", library),
          CDictionayNextStringValue("CDictionayNextStringValue", library) {}

    NativeEntry<decltype(::CDictionayAllKeys)> CDictionayAllKeys;
    NativeEntry<decltype(::CDictionayHasNext)> CDictionayHasNext;
    NativeEntry<decltype(::CDictionayNextKey)> CDictionayNextKey;
    NativeEntry<decltype(::Safe2String)> Safe2String;
    NativeEntry<decltype(::CDictionayNextStringValue)> CDictionayNextStringValue;
};

class SDKHelper {
  public:
    using StringMap = std::map<std::string, std::string>;

    // Reads every key and value of `dict` through kvocore; a repeated key keeps its later value. The
    // handles belong to the library and are not released.
    static StringMap ParseDictionary(KvoDictionary* dict);
    static StringMap ParseDictionary(DictionaryReader& reader, KvoDictionary* dict);
};

}  // namespace Kvo
