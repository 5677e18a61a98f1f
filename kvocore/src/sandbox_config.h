#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kvocore {

using StringMap = std::map<std::string, std::string>;

// What the sandbox does when a named entry point is called.
enum class CallResult { kOk, kFail, kCancel };

struct CallRule {
    CallResult result = CallResult::kOk;
    int code = 0;
    std::string text;
    std::optional<int> delayMs;  // overrides the global delay for this call's callbacks
};

struct UserProfile {
    std::string name = "Sandbox Tester";
    std::string id = "sandbox-10001";
    std::string sessionId;  // empty: a fresh random session id at every sign-in
    std::string gender = "unknown";
    std::string locale = "en_US";
    std::string email = "tester@sandbox.invalid";
    std::string profileImage;
    std::string channelId = "sandbox";
    std::string channelName = "Sandbox";
};

struct SandboxConfig {
    int delayMs = 50;
    std::string recordFile;
    bool recordCalls = false;  // every entry point call gets a record line too

    struct Account {
        int isDefault = 1;
        int hasUserCenter = 1;
        int hasServiceCenter = 1;
        int hasExitWindow = 0;
        bool signedIn = true;
        UserProfile user;
        std::string appId = "100001";
        std::string appKey = "sandbox-app-key";
        StringMap otherInfo;
        StringMap syncParams;
    } account;

    struct Purchase {
        int isDefault = 1;
        StringMap prices = {{"com.gamehost.gems60", "$0.99"},
                            {"com.gamehost.gems300", "$4.99"},
                            {"com.gamehost.monthcard", "$2.99"}};
        StringMap otherInfo;
    } purchase;

    struct Device {
        int hasNotch = 0;
        int notchWidth = 0;
        int notchHeight = 0;
        std::string appVersion = "1.0.0";
        std::string appBuild = "1";
        std::string obbPath;
        std::string androidId = "sandbox-android-0001";
    } device;

    struct Voice {
        int isDefault = 1;
        int memberId = 1;
        int micLevel = 50;
        std::string speechText = "hello from the sandbox";
    } voice;

    std::map<std::string, CallRule, std::less<>> calls;

    // The rule of an entry point; calls without one succeed.
    CallRule Rule(std::string_view entryPoint) const;
    int DelayMs(std::string_view entryPoint) const;
};

// Reads the sandbox file at `path`. On any problem the defaults are returned and `error` tells why
// (never quoting the file's content, which may hold keys).
SandboxConfig LoadSandboxConfig(const std::string& path, std::string& error);

}  // namespace kvocore
