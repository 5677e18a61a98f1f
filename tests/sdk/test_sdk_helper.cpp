#include "sdk/sdk_helper.h"

#include <gtest/gtest.h>

namespace {

using Kvo::SDKHelper;

TEST(SDKHelper, ParseDictionaryReadsEveryKeyInOrder) {
    Kvo::NativeLibrary library({SDK_TEST_DICTIONARY});
    Kvo::DictionaryReader reader(&library);
    auto dict = [](std::uintptr_t id) { return reinterpret_cast<KvoDictionary*>(id); };
    struct Case {
        std::uintptr_t handle;
        SDKHelper::StringMap expected;
    };
    const Case cases[] = {
        {1, {{"gold", "25"}, {"vip", "3"}}},  // a repeated key keeps the later value
        {2, {}},                              // no keys
        {3, {{"name", ""}}},                  // a key without text is skipped; a missing value reads as ""
        {9, {}},                              // a handle the library does not know
    };
    for (const Case& c : cases)
        EXPECT_EQ(SDKHelper::ParseDictionary(reader, dict(c.handle)), c.expected)
            << "dictionary " << c.handle;
}

}  // namespace
