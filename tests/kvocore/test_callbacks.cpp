/*
 * Checks which callbacks the library delivers, with which values and on which thread, and what
 * becomes of them when it is unloaded. A test loads the library with a small JSON configuration
 * that sets the delay and, where needed, the outcome of single calls; it then registers callbacks,
 * makes calls through KVO and waits on EventLog. Outcomes are covered by a table whose rows pair a
 * configuration and an action with the first event expected. Events come from another thread, so a
 * test waits for their number before it indexes into the log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "kvocore_library.h"

namespace kvotest {
namespace {

// Calls without an entry under "calls" keep their default outcome, and the short delay keeps the
// tests quick.
constexpr const char* kFast = R"({"delay_ms": 1})";

TEST(LibkvocoreCallbacks, ArriveOnTheLibraryThreadAfterRegistration) {
    KvocoreLibrary lib(kFast);
    // No callback is registered yet at this point. The result must still be delivered once there
    // is one, and ahead of the login's.
    KVO(lib, CAccountInit);
    lib.ListenToAccount();
    KVO(lib, CAccountLogin);
    // Stops the test here if an event is missing, since the lines below index elements 0 and 1.
    ASSERT_TRUE(EventLog::WaitFor(2));
    const auto events = EventLog::Events();
    EXPECT_EQ(events[0].name, "initFinished");
    EXPECT_EQ(events[0].code, KVO_OK);
    EXPECT_EQ(events[1].name, "loginFinished");
    EXPECT_EQ(events[1].code, KVO_OK);
    EXPECT_TRUE(events[1].textIsNull);  // the host reads any non-blank-ended text as an error
    for (const Event& e : events) EXPECT_NE(e.thread, std::this_thread::get_id()) << e.name;
}

// One table row: `act` makes the calls, and `event`, `code` and `text` describe the first event
// that must follow. In `text`, nullptr and "" differ: PurchaseSucceeds expects an empty string,
// BindingFails expects "bound", and InitFails expects nullptr because its callback has no string
// at all.
struct OutcomeCase {
    const char* label;
    const char* config;
    std::function<void(const KvocoreLibrary&)> act;
    const char* event;
    int code;
    const char* text;  // nullptr: the callback got NULL
};

// GoogleTest finds this by argument-dependent lookup and shows the label in its output; otherwise
// it would dump the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.label;
}

class LibkvocoreOutcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(LibkvocoreOutcome, ConfigurationDecidesTheCallback) {
    const OutcomeCase& c = GetParam();
    KvocoreLibrary lib(c.config);
    // All three groups are registered whatever the row needs, so a callback from the wrong group
    // shows up as a wrong event name instead of a timeout.
    lib.ListenToAccount();
    lib.ListenToPurchase();
    lib.ListenToVoice();
    c.act(lib);
    ASSERT_TRUE(EventLog::WaitFor(1));
    // Events() returns a temporary vector, so the element has to be copied out; a reference to it
    // would dangle after this statement.
    const Event e = EventLog::Events().front();
    EXPECT_EQ(e.name, c.event);
    EXPECT_EQ(e.code, c.code);
    // Null is compared separately because Event stores both null and "" as empty text.
    EXPECT_EQ(e.textIsNull, c.text == nullptr);
    if (c.text) {
        EXPECT_EQ(e.text, c.text);
    }
}

void Login(const KvocoreLibrary& lib) {
    KVO(lib, CAccountLogin);
}
void Purchase(const KvocoreLibrary& lib) {
    KVO(lib, CPurchaseStartPurchase);
}

// A "fail" entry may leave out its details: LoginFailsWithDefaults then gets KVO_ERR_FAILED and a
// text built around the entry point's name. Labels become test names, so they must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Calls, LibkvocoreOutcome,
    testing::Values(
        OutcomeCase{
            "LoginFails",
            R"({"delay_ms":1,"calls":{"CAccountLogin":{"result":"fail","code":1001,"text":"network down"}}})",
            Login, "loginFinished", 1001, "network down"},
        OutcomeCase{"LoginFailsWithDefaults", R"({"delay_ms":1,"calls":{"CAccountLogin":{"result":"fail"}}})",
                    Login, "loginFinished", KVO_ERR_FAILED, "CAccountLogin failed in the sandbox"},
        OutcomeCase{"LoginCancelled", R"({"delay_ms":1,"calls":{"CAccountLogin":{"result":"cancel"}}})",
                    Login, "loginCancel", 0, nullptr},
        OutcomeCase{"PurchaseSucceeds", kFast, Purchase, "purchaseFinished", KVO_OK, ""},
        OutcomeCase{
            "PurchaseFails",
            R"({"delay_ms":1,"calls":{"CPurchaseStartPurchase":{"result":"fail","code":42,"text":"declined"}}})",
            Purchase, "purchaseFinished", 42, "declined"},
        OutcomeCase{"PurchaseCancelled",
                    R"({"delay_ms":1,"calls":{"CPurchaseStartPurchase":{"result":"cancel"}}})", Purchase,
                    "purchaseCancel", 0, nullptr},
        OutcomeCase{"PurchaseOfUnknownProduct", kFast,
                    [](const KvocoreLibrary& lib) {
                        // The product is chosen by this parameter before the purchase starts, and
                        // the error text repeats the id.
                        KVO(lib, CPurchaseSetSyncParam, "iapId", "no.such.product");
                        Purchase(lib);
                    },
                    "purchaseFinished", KVO_ERR_NOT_FOUND, "unknown product no.such.product"},
        OutcomeCase{"PurchaseSignedOut", R"({"delay_ms":1,"account":{"signed_in":false}})", Purchase,
                    "purchaseFinished", KVO_ERR_NOT_SIGNED_IN, "nobody is signed in"},
        OutcomeCase{
            "BindingFails",
            R"({"delay_ms":1,"calls":{"CAccountBindingAccount":{"result":"fail","code":7,"text":"bound"}}})",
            [](const KvocoreLibrary& lib) { KVO(lib, CAccountBindingAccount); }, "bindingFinished", 7,
            "bound"},
        OutcomeCase{"InitFails", R"({"delay_ms":1,"calls":{"CAccountInit":{"result":"fail","code":3}}})",
                    [](const KvocoreLibrary& lib) {
                        // The test body has already registered the callbacks; this row registers
                        // them again after the call, and the first event must still carry the
                        // configured code 3.
                        KVO(lib, CAccountInit);
                        lib.ListenToAccount();
                    },
                    "initFinished", 3, nullptr},
        OutcomeCase{"ShareFails", R"({"delay_ms":1,"calls":{"CShareShareText":{"result":"fail","code":8}}})",
                    [](const KvocoreLibrary& lib) { KVO(lib, CShareShareText, "hello", 1); }, "shareFinished",
                    8, nullptr},
        OutcomeCase{
            "VoiceJoinFails",
            R"({"delay_ms":1,"calls":{"CGameVoiceJoinTeamRoom":{"result":"fail","code":9}}})",
            [](const KvocoreLibrary& lib) { EXPECT_EQ(KVO(lib, CGameVoiceJoinTeamRoom, "team-1", 1000), 0); },
            "joinRoom", 9, "team-1"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.label); });

TEST(LibkvocoreCallbacks, SwitchAccountSignsOutThenIn) {
    KvocoreLibrary lib(kFast);
    lib.ListenToAccount();
    // The configuration says nothing about the account, and the library then starts out signed in.
    // The id is read before the switch so that there is something to compare with.
    const std::string before = TakeString(KVO(lib, CAccountGetSessionId));
    KVO(lib, CAccountSwtichAccount);
    // Both halves of the switch must have been reported before the session id is read again.
    ASSERT_TRUE(EventLog::WaitFor(2));
    const auto events = EventLog::Events();
    EXPECT_EQ(events[0].name, "logoutFinished");
    EXPECT_EQ(events[0].number, KVO_LOGOUT_FROM_SWITCH);
    EXPECT_EQ(events[1].name, "loginFinished");
    const std::string after = TakeString(KVO(lib, CAccountGetSessionId));
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);  // every sign-in opens a new session
}

TEST(LibkvocoreCallbacks, LogoutForgetsTheUser) {
    KvocoreLibrary lib(kFast);
    lib.ListenToAccount();
    KVO(lib, CAccountLogout);
    ASSERT_TRUE(EventLog::WaitFor(1));
    EXPECT_EQ(EventLog::Events()[0].name, "logoutFinished");
    EXPECT_EQ(EventLog::Events()[0].number, KVO_LOGOUT_FROM_GAME);
    // After logout the getters must return an allocated empty string, because TakeString records a
    // failure for NULL.
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetName)), "");
    EXPECT_EQ(TakeString(KVO(lib, CAccountGetSessionId)), "");
}

TEST(LibkvocoreUnload, WithACallbackPendingStopsTheWorkerAndUnmaps) {
    // The delay for this one call replaces the general 1 ms. At 600000 ms, or ten minutes, the
    // callback is still pending when the library is unloaded, and an unload that waited for it
    // would stall the test.
    KvocoreLibrary lib(R"({"delay_ms":1,"calls":{"CAccountLogin":{"delay_ms":600000}}})");
    lib.ListenToAccount();
    KVO(lib, CAccountLogin);
    lib.Unload();
    EXPECT_FALSE(KvocoreLibrary::Mapped());
    // The pending callback is dropped, not delivered early.
    EXPECT_TRUE(EventLog::Events().empty());
}

TEST(LibkvocoreUnload, WhileTheWorkerIsBusyIsSafe) {
    {
        KvocoreLibrary lib(R"({"delay_ms":0})");
        lib.ListenToAccount();
        // With no delay, the first event can arrive while up to 199 others are still outstanding,
        // so the unload meets a worker in the middle of its work.
        for (int i = 0; i < 200; ++i) KVO(lib, CAccountGotoComment);
        ASSERT_TRUE(EventLog::WaitFor(1));
        lib.Unload();
        EXPECT_FALSE(KvocoreLibrary::Mapped());
    }
    // A new copy starts clean: only its own callbacks arrive.
    KvocoreLibrary reloaded(kFast);
    reloaded.ListenToAccount();
    KVO(reloaded, CAccountLogin);
    ASSERT_TRUE(EventLog::WaitFor(1));
    const auto events = EventLog::Events();
    // Loading the second copy cleared the log, so a late commentFinished from the first one would
    // raise this count above one.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "loginFinished");
}

}  // namespace
}  // namespace kvotest
