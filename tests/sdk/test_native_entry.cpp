/*
 * Checks calls into a native library whose functions are looked up by name at run time. A
 * NativeEntry takes its signature from the declared function and its address from a NativeLibrary,
 * or from the default library when none is given. If the library or the name is missing, the call
 * logs the name and returns an empty result instead of crashing.
 */
#include "sdk/native_entry.h"

#include <gtest/gtest.h>

#include "kvocore.h"
#include "kvocore_sandbox.h"
#include "sdk/native_text.h"
#include "support/log_capture.h"

namespace {

using Kvo::NativeEntry;
using Kvo::NativeLibrary;

TEST(NativeEntry, AMissingEntryPointFailsEveryCallWithItsName) {
    testing_support::LogCapture log;
    NativeLibrary library({SDK_TEST_DICTIONARY});
    NativeEntry<decltype(::CAccountInit)> init("CAccountInit", &library);
    NativeEntry<decltype(::CAccountIsDefault)> isDefault("CAccountIsDefault", &library);

    // An entry without a return value answers with a bool for "was called"; one with a result
    // answers with an optional. The missing name is logged at each call, hence the count of 2.
    EXPECT_FALSE(init());
    EXPECT_FALSE(init());
    EXPECT_EQ(isDefault(), std::nullopt);
    EXPECT_EQ(log.Count("Unable to find method for p/invoke: 'CAccountInit'"), 2);
    EXPECT_EQ(log.Count("Unable to find method for p/invoke: 'CAccountIsDefault'"), 1);
}

TEST(NativeEntry, AMissingLibraryMakesEveryEntryPointMissing) {
    testing_support::LogCapture log;
    NativeLibrary library({"/nonexistent/folder/libkvocore.so", "libkvocore-not-installed.so"});
    NativeEntry<decltype(::CPurchaseInit)> init("CPurchaseInit", &library);
    EXPECT_FALSE(init());
    EXPECT_FALSE(init());
    EXPECT_EQ(log.Count("Unable to find method for p/invoke: 'CPurchaseInit'"), 2);
    // Two candidates and two calls, yet one message: the failed load is remembered and not tried
    // again.
    EXPECT_EQ(log.Count("===-KVO.NativeLibrary cannot load"), 1);
}

TEST(NativeEntry, BindsByNameOnceAndPassesArgumentsAndResults) {
    NativeLibrary library({SDK_TEST_DICTIONARY});
    NativeEntry<decltype(::CDictionayHasNext)> hasNext("CDictionayHasNext", &library);
    auto bound = hasNext.Bind();
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(hasNext.Bind(), bound);
    // The handles are bare numbers that are told apart by value; nothing can be read at such
    // addresses.
    EXPECT_EQ(hasNext(reinterpret_cast<KvoDictionary*>(1), nullptr), 1);  // the fixture's first dictionary
    EXPECT_EQ(hasNext(reinterpret_cast<KvoDictionary*>(2), nullptr), 0);  // the empty one
}

TEST(NativeEntry, KvocoreIsFoundByNameAndItsStringsAreCopiedAndFreed) {
    if (!sdk_test::UseSandboxKvocore()) GTEST_SKIP() << "kvocore is not part of this build";
    testing_support::LogCapture log;
    NativeEntry<decltype(::CAccountIsDefault)> isDefault("CAccountIsDefault");
    NativeEntry<decltype(::CDeviceGetAppVersion)> appVersion("CDeviceGetAppVersion");
    // The type supplies only the signature; the string decides what is looked up, so this name is
    // missing although CAccountInit exists.
    NativeEntry<decltype(::CAccountInit)> missing("CAccountNoSuchEntry");

    EXPECT_EQ(isDefault(), 1);
    // The library allocates the result; taking it copies and frees it (the sanitizer checks the free).
    EXPECT_EQ(Kvo::TakeNativeText(appVersion().value_or(nullptr)), "1.0.0");
    EXPECT_EQ(Kvo::TakeNativeText(nullptr), std::nullopt);
    EXPECT_FALSE(missing());
    EXPECT_TRUE(log.Has("Unable to find method for p/invoke: 'CAccountNoSuchEntry'"));
}

}  // namespace
