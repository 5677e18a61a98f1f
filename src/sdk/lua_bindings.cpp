// Lua bindings of the SDK bridge. Each binding checks its arguments, calls the C++ API and pushes the
// results; nothing raises a Lua error past a C++ object (the binder raises after the call's objects are
// gone, and turns the exceptions thrown here into Lua errors).
//
// Index: callback properties · [SECTION] SDK centre and areas · [SECTION] account · [SECTION] purchase ·
// [SECTION] device and analytics · [SECTION] push, share, crash reports · [SECTION] voice ·
// [SECTION] game clock · [SECTION] error model · [SECTION] file utilities · [SECTION] registration
#include "sdk/lua_bindings.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lua/class_binder.h"
#include "lua/delegate.h"
#include "lua/state.h"
#include "sdk/alarm_clock_manager.h"
#include "sdk/device_util.h"
#include "sdk/error.h"
#include "sdk/file_utils.h"
#include "sdk/file_utils_lua_extention.h"
#include "sdk/sdk_center.h"

namespace Kvo {
namespace {

// ----------------------------------------------------------------------------------- callback properties

// How a callback argument reaches Lua: an error record as a copy that Lua owns (nil for success), so the
// script may keep it after the event; anything else as it is.
template <class A>
struct ForLua {
    using Type = A;
    static const A& Convert(const A& value) { return value; }
};
template <>
struct ForLua<ErrorPtr> {
    using Type = std::optional<Error>;
    static Type Convert(const ErrorPtr& error) { return error ? Type(*error) : std::nullopt; }
};

// A callback installed from Lua: the delegate of the Lua function, and the function itself so that
// reading the property gives it back.
template <class Callback>
struct LuaCallback;
template <class... A>
struct LuaCallback<std::function<void(A...)>> {
    using Delegate = std::function<void(typename ForLua<std::remove_cvref_t<A>>::Type...)>;

    static LuaCallback From(lua::Function function) {
        Delegate delegate =
            lua::MakeDelegate<void(typename ForLua<std::remove_cvref_t<A>>::Type...)>(function);
        return LuaCallback{std::move(function), std::move(delegate)};
    }
    void operator()(A... args) const { delegate(ForLua<std::remove_cvref_t<A>>::Convert(args)...); }

    lua::Function function;
    Delegate delegate;
};

// A read-write callback property: a Lua function or nil in, the installed Lua function (or nil) out.
// Delivery happens on the main thread, in the run loop's drain; after the state is closed the delegate
// does nothing (the binding layer logs that once).
template <class Area, class Callback>
void CallbackProperty(lua::Class<Area>& cls, std::string_view name, const Callback& (Area::*get)() const,
                      void (Area::*set)(Callback)) {
    using Installed = LuaCallback<Callback>;
    cls.Property(
        name,
        [get](Area& area) {
            const Installed* installed = (area.*get)().template target<Installed>();
            return installed ? installed->function : lua::Function();
        },
        [set](Area& area, lua::Function function) {
            (area.*set)(function ? Callback(Installed::From(std::move(function))) : Callback());
        });
}

// An error record handed in by a script, as the bridge keeps it.
ErrorPtr ErrorFromLua(const Error* error) {
    return error ? std::make_shared<Error>(*error) : nullptr;
}

// ------------------------------------------------------------------------ [SECTION] SDK centre and areas

void BindSdkCenter(lua::State& state) {
    // The areas live as long as the process, so Lua borrows them; GetInstance is nil while the native
    // library lacks an entry point the centre needs.
    lua::Class<SDKCenter>(state, "Kvo", "SDKCenter")
        .Static("GetInstance", &SDKCenter::GetInstance)
        .Static("GetAccount", [] { return SDKCenter::GetAccount().get(); })
        .Static("GetPurchase", [] { return SDKCenter::GetPurchase().get(); })
        .Static("GetGameAnalysis", [] { return SDKCenter::GetGameAnalysis().get(); })
        .Static("GetPush", [] { return SDKCenter::GetPush().get(); })
        .Static("GetShare", [] { return SDKCenter::GetShare().get(); })
        .Static("GetBugReport", [] { return SDKCenter::GetBugReport().get(); })
        .Static("GetGameVoice", [] { return SDKCenter::GetGameVoice().get(); })
        .Static("GetDevice", [] { return SDKCenter::GetDevice().get(); })
        .Static("SetGameAnalysis", [](const GameAnalysis* gameAnalysis) {
            // Scripts may still hold the analytics object being replaced: it is kept alive.
            static std::vector<std::shared_ptr<GameAnalysis>> replaced;
            if (auto current = SDKCenter::GetGameAnalysis()) replaced.push_back(std::move(current));
            SDKCenter::SetGameAnalysis(gameAnalysis ? std::make_shared<GameAnalysis>(*gameAnalysis)
                                                    : nullptr);
        });
}

// ------------------------------------------------------------------------------------ [SECTION] account

// An error record as the scripts receive it: a copy Lua owns, nil for none.
std::optional<Error> ErrorForLua(const ErrorPtr& error) {
    return error ? std::optional<Error>(*error) : std::nullopt;
}

void BindAccount(lua::State& state) {
    lua::Class<Account> account(state, "Kvo", "Account");
    CallbackProperty(account, "DidLoginFinishedCallback", &Account::DidLoginFinishedCallback,
                     &Account::SetDidLoginFinishedCallback);
    CallbackProperty(account, "DidLoginCancelCallback", &Account::DidLoginCancelCallback,
                     &Account::SetDidLoginCancelCallback);
    CallbackProperty(account, "DidLogoutFinishedCallback", &Account::DidLogoutFinishedCallback,
                     &Account::SetDidLogoutFinishedCallback);
    CallbackProperty(account, "DidBindingFinishedCallback", &Account::DidBindingFinishedCallback,
                     &Account::SetDidBindingFinishedCallback);
    CallbackProperty(account, "DidInitFinishedCallback", &Account::DidInitFinishedCallback,
                     &Account::SetDidInitFinishedCallback);
    CallbackProperty(account, "DidCommentFinishedCallback", &Account::DidCommentFinishedCallback,
                     &Account::SetDidCommentFinishedCallback);
    CallbackProperty(account, "DidShareFinishedCallback", &Account::DidShareFinishedCallback,
                     &Account::SetDidShareFinishedCallback);
    // A script-made account initialises the native service again; its callbacks are never called, the
    // centre's account receives the events.
    account.Constructor<>()
        .StaticField("KVOCoreDLL", &Account::KVOCoreDLL)
        .Static("Operate",
                [](const Error* error, int logoutFrom, int eventType) {
                    Account::Operate(ErrorFromLua(error), logoutFrom, eventType);
                })
        .Method("Prepare", &Account::Prepare)
        .Method("Clean", &Account::Clean)
        .Method("IsDefault", &Account::IsDefault)
        .Method("HasUserCenter", &Account::HasUserCenter)
        .Method("GotoUserCenter", &Account::GotoUserCenter)
        .Method("HasServiceCenter", &Account::HasServiceCenter)
        .Method("GotoServiceCenter", &Account::GotoServiceCenter)
        .Method("Name", &Account::Name)
        .Method("Id", &Account::Id)
        .Method("SessionId", &Account::SessionId)
        .Method("Gender", &Account::Gender)
        .Method("Locale", &Account::Locale)
        .Method("Email", &Account::Email)
        .Method("ProfileImage", &Account::ProfileImage)
        .Method("ChannelId", &Account::ChannelId)
        .Method("ChannelName", &Account::ChannelName)
        .Method("AppId", &Account::AppId)
        .Method("AppKey", &Account::AppKey)
        .Method("Login", &Account::Login)
        .Method("Logout", &Account::Logout)
        .Method("SwtichAccount", &Account::SwtichAccount)
        .Method("GotoBBS", &Account::GotoBBS)
        .Method("GotoComment", &Account::GotoComment)
        .Method("GotoEnterAPPCetner", &Account::GotoEnterAPPCetner)
        .Method("ShowToolbar", [](Account& a, bool visible) { a.ShowToolbar(visible); })
        .Method("ShowToolbar", [](Account& a, bool visible, int place) { a.ShowToolbar(visible, place); })
        .Method("ShowDealView", &Account::ShowDealView)
        .Method("BindingAccount", &Account::BindingAccount)
        .Method("GetOtherInfo", &Account::GetOtherInfo)
        .Method("SetOtherInfo", &Account::SetOtherInfo)
        .Method("CallFuntionBegin", &Account::CallFuntionBegin)
        .Method("AddFunctionParam", &Account::AddFunctionParam)
        .Method("CallFunction", &Account::CallFunction)
        .Method("CallFunctionEnd", &Account::CallFunctionEnd)
        .Method("SetSyncParam", &Account::SetSyncParam)
        .Method("GetSyncParam", &Account::GetSyncParam)
        .Method("GetAllSyncParam",
                [&state](Account& a) {
                    lua::Table map = state.NewTable();
                    for (const auto& [key, value] : a.GetAllSyncParam()) map.Set(key, value);
                    return map;
                })
        .Method("CleanSyncParam", &Account::CleanSyncParam)
        .Method("HasExitWindow", &Account::HasExitWindow)
        .Method("UseSDKExitWindow", &Account::UseSDKExitWindow);
}

// ----------------------------------------------------------------------------------- [SECTION] purchase

void BindPurchase(lua::State& state) {
    lua::Class<Purchase> purchase(state, "Kvo", "Purchase");
    CallbackProperty(purchase, "DidPurchaseFinishedCallback", &Purchase::DidPurchaseFinishedCallback,
                     &Purchase::SetDidPurchaseFinishedCallback);
    CallbackProperty(purchase, "DidPurchaseCancelCallback", &Purchase::DidPurchaseCancelCallback,
                     &Purchase::SetDidPurchaseCancelCallback);
    purchase
        .Static("Operate",
                [](const Error* error, int eventType) { Purchase::Operate(ErrorFromLua(error), eventType); })
        .Method("Prepare", &Purchase::Prepare)
        .Method("IsDefault", &Purchase::IsDefault)
        // nil when started; an error record when refused.
        .Method("StartPurchase", [](Purchase& p) { return ErrorForLua(p.StartPurchase()); })
        .Method("SetDefaultPurchaseSDKByClassName", &Purchase::SetDefaultPurchaseSDKByClassName)
        .Method("GetOtherInfo", &Purchase::GetOtherInfo)
        .Method("SetOtherInfo", &Purchase::SetOtherInfo)
        .Method("CallFuntionBegin", &Purchase::CallFuntionBegin)
        .Method("AddFunctionParam", &Purchase::AddFunctionParam)
        .Method("CallFunction", &Purchase::CallFunction)
        .Method("CallFunctionEnd", &Purchase::CallFunctionEnd)
        .Method("SetSyncParam", &Purchase::SetSyncParam)
        .Method("GetSyncParam", &Purchase::GetSyncParam)
        .Method("CleanSyncParam", &Purchase::CleanSyncParam)
        .Method("RequestLocalPrice", &Purchase::RequestLocalPrice);
}

// ------------------------------------------------------------------------ [SECTION] device and analytics

void BindDevice(lua::State& state) {
    lua::Enum<DeviceType>(state, "", "DeviceType",
                          {{"None", DeviceType::None},
                           {"iPhone", DeviceType::iPhone},
                           {"iPad", DeviceType::iPad},
                           {"iTouch", DeviceType::iTouch},
                           {"Mac", DeviceType::Mac},
                           {"Android", DeviceType::Android},
                           {"Windows", DeviceType::Windows},
                           {"AndroidTV", DeviceType::AndroidTV},
                           {"WP", DeviceType::WP}});
    lua::Class<Device>(state, "Kvo", "Device")
        .Method("GetDeviceType", &Device::GetDeviceType)
        .Method("GetDeviceModel", &Device::GetDeviceModel)
        .Method("GetIP", &Device::GetIP)
        .Method("HasNotchInScreen", &Device::HasNotchInScreen)
        .Method("GetNotchWidth", &Device::GetNotchWidth)
        .Method("GetNotchHeight", &Device::GetNotchHeight)
        .Method("GetUdid", &Device::GetUdid)
        .Method("GetDeviceRam", &Device::GetDeviceRam)
        .Method("GetDeviceSystem", &Device::GetDeviceSystem)
        .Method("GetAppVersion", &Device::GetAppVersion)
        .Method("GetAppBuild", &Device::GetAppBuild)
        .Method("GetObbPath", &Device::GetObbPath)
        .Method("GetAndroidId", &Device::GetAndroidId)
        .Static("IsAndroid64bit", &Device::IsAndroid64bit);
    lua::Class<host::DeviceUtil>(state, "", "DeviceUtil")
        .StaticProperty("NetAvailable", &host::DeviceUtil::NetAvailable)
        .StaticProperty("GetSystemLanguage", &host::DeviceUtil::GetSystemLanguage)
        .StaticProperty("UUID", &host::DeviceUtil::UUID)
        .StaticProperty("DeviceModel", &host::DeviceUtil::DeviceModel)
        .StaticProperty("SystemVersion", &host::DeviceUtil::SystemVersion)
        .StaticProperty("IsWifi", &host::DeviceUtil::IsWifi)
        .StaticProperty("DeviceType", &host::DeviceUtil::DeviceType)
        .StaticProperty("IpAddress", &host::DeviceUtil::IpAddress)
        .StaticProperty("MacAddress", &host::DeviceUtil::MacAddress);
}

void BindGameAnalysis(lua::State& state) {
    lua::Class<GameAnalysis>(state, "Kvo", "GameAnalysis")
        .Constructor<>()
        .Method("Prepare", &GameAnalysis::Prepare)
        .Method("GetOtherInfo", &GameAnalysis::GetOtherInfo)
        .Method("SetOtherInfo", &GameAnalysis::SetOtherInfo)
        .Method("Commit", &GameAnalysis::Commit);
    lua::Class<GAOtherInfo>(state, "Kvo", "GAOtherInfo")
        .StaticField("RoleDiamond", &GAOtherInfo::RoleDiamond)
        .StaticField("RoleGold", &GAOtherInfo::RoleGold)
        .StaticField("RoleVipExp", &GAOtherInfo::RoleVipExp)
        .StaticField("RoleVipLevel", &GAOtherInfo::RoleVipLevel)
        .StaticField("RoleJob", &GAOtherInfo::RoleJob)
        .StaticField("RoleSex", &GAOtherInfo::RoleSex)
        .StaticField("RoleCurPower", &GAOtherInfo::RoleCurPower)
        .StaticField("LoginType", &GAOtherInfo::LoginType)
        .StaticField("LoginTime", &GAOtherInfo::LoginTime)
        .StaticField("LogoutTime", &GAOtherInfo::LogoutTime)
        .StaticField("IAPOrderId", &GAOtherInfo::IAPOrderId)
        .StaticField("IAPId", &GAOtherInfo::IAPId)
        .StaticField("IAPCurrencyAmount", &GAOtherInfo::IAPCurrencyAmount)
        .StaticField("IAPVirtualCurrencyAmount", &GAOtherInfo::IAPVirtualCurrencyAmount)
        .StaticField("IAPPaymentType", &GAOtherInfo::IAPPaymentType)
        .StaticField("IAPFirstPayExtra", &GAOtherInfo::IAPFirstPayExtra)
        .StaticField("IAPCurrencyType", &GAOtherInfo::IAPCurrencyType)
        .StaticField("GameCoinActionID", &GAOtherInfo::GameCoinActionID)
        .StaticField("GameCoinActionIDDes", &GAOtherInfo::GameCoinActionIDDes)
        .StaticField("GameCoinChangeNum", &GAOtherInfo::GameCoinChangeNum)
        .StaticField("GameCoinChangeType", &GAOtherInfo::GameCoinChangeType)
        .StaticField("MissionId", &GAOtherInfo::MissionId)
        .StaticField("MissionType", &GAOtherInfo::MissionType)
        .StaticField("MisstionStatus", &GAOtherInfo::MisstionStatus)
        .StaticField("MisstionStar", &GAOtherInfo::MisstionStar)
        .StaticField("MisstionCostTime", &GAOtherInfo::MisstionCostTime);
    lua::Class<GALoginType>(state, "Kvo", "GALoginType")
        .StaticField("Login", &GALoginType::Login)
        .StaticField("Logout", &GALoginType::Logout)
        .StaticField("Register", &GALoginType::Register);
}

// ----------------------------------------------------------------- [SECTION] push, share, crash reports

// The scripts schedule local pushes themselves; share and crash reports are reached from the host only.
void BindHostOnlyAreas(lua::State& state) {
    lua::Class<Push>(state, "Kvo", "Push")
        .Method("Prepare", &Push::Prepare)
        .Method("SetOtherInfo", &Push::SetOtherInfo)
        .Method("CallFuntionBegin", &Push::CallFuntionBegin)
        .Method("AddFunctionParam", &Push::AddFunctionParam)
        .Method("CallFunction", &Push::CallFunction)
        .Method("CallFunctionEnd", &Push::CallFunctionEnd)
        .Method("CancelPush", &Push::CancelPush)
        .Method("LocalPush", &Push::LocalPush)
        .Method("SetAlias", &Push::SetAlias);
    lua::Class<Share>(state, "Kvo", "Share");
    lua::Class<BugReport>(state, "Kvo", "BugReport");
}

// -------------------------------------------------------------------------------------- [SECTION] voice

// The voice object as the accessor hands it out; no script interface sets its callbacks or calls it.
void BindGameVoice(lua::State& state) {
    lua::Class<GameVoice>(state, "Kvo", "GameVoice");
}

// --------------------------------------------------------------------------------- [SECTION] game clock

void BindAlarmClock(lua::State& state) {
    // The manager keeps a copy of each alarm; the handler is the Lua function given here.
    lua::Class<host::AlarmClockItem>(state, "", "AlarmClockItem")
        .Constructor<double>()
        .Constructor<double, std::function<void()>>()
        .Method("CheckIsDone", &host::AlarmClockItem::CheckIsDone)
        .Method("DoRinging", &host::AlarmClockItem::DoRinging)
        .Method("Dispose", &host::AlarmClockItem::Dispose)
        .Property("m_time", &host::AlarmClockItem::Time);
    lua::Class<host::AlarmClockManager>(state, "", "AlarmClockManager")
        .Base<engine::Component>()
        .Method("SetStartTime", &host::AlarmClockManager::SetStartTime)
        .Method("GetAccurateTime", &host::AlarmClockManager::GetAccurateTime)
        .Method("GetTime", &host::AlarmClockManager::GetTime)
        .Method("AddACTime", &host::AlarmClockManager::AddACTime)
        .Method("RemoveACItem", &host::AlarmClockManager::RemoveACItem);
}

// ----------------------------------------------------------------------------------- [SECTION] error model

void BindError(lua::State& state) {
    lua::Class<Error>(state, "Kvo", "Error")
        .Constructor<>()
        .Constructor<int, int, int, std::string>()
        .Property("Domain", &Error::Domain, &Error::SetDomain)
        .Property("Code", &Error::Code, &Error::SetCode)
        .Property("NativeCode", &Error::NativeCode, &Error::SetNativeCode)
        .Property("Description", &Error::Description, &Error::SetDescription);
    lua::Enum<int>(state, "Kvo", "ErrorDomain",
                   {{"Http", ErrorDomain::Http},
                    {"Unzip", ErrorDomain::Unzip},
                    {"Update", ErrorDomain::Update},
                    {"RPC", ErrorDomain::RPC},
                    {"SDK", ErrorDomain::SDK},
                    {"File", ErrorDomain::File},
                    {"APK", ErrorDomain::APK}});
    lua::Enum<int>(state, "Kvo", "ErrorHttpCode",
                   {{"HttpBadUrl", ErrorHttpCode::HttpBadUrl},
                    {"HttpTimeout", ErrorHttpCode::HttpTimeout},
                    {"HttpUnsupportURL", ErrorHttpCode::HttpUnsupportURL},
                    {"HttpCannotFindHost", ErrorHttpCode::HttpCannotFindHost},
                    {"HttpCannotConnectToHost", ErrorHttpCode::HttpCannotConnectToHost},
                    {"HttpNetworkConnectionLost", ErrorHttpCode::HttpNetworkConnectionLost},
                    {"HttpDNSLookupFailed", ErrorHttpCode::HttpDNSLookupFailed},
                    {"HttpCannotParseResponse", ErrorHttpCode::HttpCannotParseResponse},
                    {"HttpSecureConnectionFailed", ErrorHttpCode::HttpSecureConnectionFailed},
                    {"HttpServerCertificateUntrusted", ErrorHttpCode::HttpServerCertificateUntrusted},
                    {"HttpOtherError", ErrorHttpCode::HttpOtherError},
                    {"SDKAccountLoignFailed", ErrorHttpCode::SDKAccountLoignFailed},
                    {"SDKAccountBindingFailed", ErrorHttpCode::SDKAccountBindingFailed},
                    {"SDKPurchaseFailed", ErrorHttpCode::SDKPurchaseFailed}});
}

// ------------------------------------------------------------------------------ [SECTION] file utilities

// A path argument: the scripts' nil is the empty path, which FileUtils treats as missing.
using PathArg = std::optional<std::string>;
std::string PathOf(const PathArg& path) {
    return path.value_or(std::string());
}

// File-system failures reach the script as a Lua error with the reason; refusals that FileUtils only
// logs (no error text) do not.
void RaiseIfFailed(bool ok, const std::string& error) {
    if (!ok && !error.empty()) throw std::runtime_error(error);
}

// File-system operations of one or two paths that report their failure in an error text.
using OnePathOperation = bool (FileUtils::*)(const std::string&, std::string*);
using TwoPathOperation = bool (FileUtils::*)(const std::string&, const std::string&, std::string*);

auto FileSystemOperation(OnePathOperation operation) {
    return [operation](FileUtils& fileUtils, const PathArg& path) {
        std::string error;
        RaiseIfFailed((fileUtils.*operation)(PathOf(path), &error), error);
    };
}
auto FileSystemOperation(TwoPathOperation operation) {
    return [operation](FileUtils& fileUtils, const PathArg& first, const PathArg& second) {
        std::string error;
        RaiseIfFailed((fileUtils.*operation)(PathOf(first), PathOf(second), &error), error);
    };
}

void BindFileUtils(lua::State& state) {
    // The instance stays alive for the process (the tests' DestroyInstance aside), so Lua borrows it.
    lua::Class<FileUtils>(state, "Kvo", "FileUtils")
        .StaticProperty("Instance", [] { return &FileUtils::Instance(); })
        .Property("SearchPathArray",
                  [&state](FileUtils& fileUtils) {
                      lua::Table folders = state.NewTable();
                      const std::vector<std::string>& paths = fileUtils.SearchPathArray();
                      for (size_t i = 0; i < paths.size(); ++i) folders.Set(i + 1, paths[i]);
                      return folders;
                  })
        .Method("FullPathForFilename",
                [](FileUtils& fileUtils, const PathArg& path) {
                    return fileUtils.FullPathForFilename(PathOf(path));
                })
        .Method(
            "GetDataFromFile",
            [](FileUtils& fileUtils, const PathArg& path) { return fileUtils.GetDataFromFile(PathOf(path)); })
        .Method("LuaGetDataFromFile",
                [](FileUtils& fileUtils, const PathArg& path) {
                    return FileUtilsLuaExtention::LuaGetDataFromFile(fileUtils, PathOf(path));
                })
        .Method("IsFileExists",
                [](FileUtils& fileUtils, const PathArg& fileName) {
                    return fileUtils.IsFileExists(PathOf(fileName));
                })
        .Method("IsDirectoryExists",
                [](FileUtils& fileUtils, const PathArg& dirPath) {
                    return fileUtils.IsDirectoryExists(PathOf(dirPath));
                })
        .Method("AddSearchPath", &FileUtils::AddSearchPath)
        .Method("PurgeCachedEntries", &FileUtils::PurgeCachedEntries)
        .Method("Copy", FileSystemOperation(&FileUtils::Copy))
        .Method("SubAndroidAssetsPath", &FileUtils::SubAndroidAssetsPath)
        .Method("IsFileInSearchPath", &FileUtils::IsFileInSearchPath)
        .Method("CreateDirectory", FileSystemOperation(&FileUtils::CreateDirectory))
        .Method("GetWritablePath", &FileUtils::GetWritablePath)
        .Method("CleanDirectory", FileSystemOperation(&FileUtils::CleanDirectory))
        .Method("DeleteDirectory", FileSystemOperation(&FileUtils::DeleteDirectory))
        .Method("Rename", FileSystemOperation(&FileUtils::Rename));
}

// -------------------------------------------------------------------------------- [SECTION] registration

constexpr void (*kBindings[])(lua::State&) = {
    &BindSdkCenter,     &BindAccount,   &BindPurchase,   &BindDevice, &BindGameAnalysis,
    &BindHostOnlyAreas, &BindGameVoice, &BindAlarmClock, &BindError,  &BindFileUtils,
};

}  // namespace

void RegisterSdkBindings(lua::State& state) {
    for (auto bind : kBindings) bind(state);
}

}  // namespace Kvo
