/*
 * Walks a native dictionary with a cursor and copies its texts into a std::map, returning what was
 * read so far when a step yields nothing.
 */
#include "sdk/sdk_helper.h"

#include "sdk/native_text.h"

namespace Kvo {

SDKHelper::StringMap SDKHelper::ParseDictionary(KvoDictionary* dict) {
    static DictionaryReader kvocore;
    return ParseDictionary(kvocore, dict);
}

SDKHelper::StringMap SDKHelper::ParseDictionary(DictionaryReader& reader, KvoDictionary* dict) {
    StringMap map;
    std::optional<KvoCursor*> cursor = reader.CDictionayAllKeys(dict);
    if (!cursor) return map;
    // An empty result also differs from 1, so it ends the loop too.
    while (reader.CDictionayHasNext(dict, *cursor) == 1) {
        std::optional<KvoString*> key = reader.CDictionayNextKey(dict, *cursor);
        if (!key) break;
        // Both texts are taken before the key is tested, so both buffers are freed even when the
        // pair is skipped.
        NativeText text = TakeNativeText(reader.Safe2String(*key).value_or(nullptr));
        NativeText value =
            TakeNativeText(reader.CDictionayNextStringValue(dict, *cursor, *key).value_or(nullptr));
        // A key without text cannot be stored; a value without text reads as "".
        if (text) map[*text] = value.value_or(std::string());
    }
    return map;
}

}  // namespace Kvo
