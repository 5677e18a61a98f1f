// Lua bindings of start-up. Each binding checks its arguments, calls the C++ API and pushes the results.
//
// Index: delegate properties · [SECTION] constants · [SECTION] managers · [SECTION] accessors ·
// [SECTION] registration
#include "startup/lua_bindings.h"

#include <lua.hpp>

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "battle/battle_object_manager.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "lua/class_binder.h"
#include "lua/delegate.h"
#include "resources/fgui_texture_manager.h"
#include "resources/object_pool_manager.h"
#include "sdk/alarm_clock_manager.h"
#include "sound/sound_manager.h"
#include "startup/ex_loader.h"
#include "startup/game_manager.h"
#include "startup/level_manager.h"
#include "startup/strata_info.h"
#include "startup/url_manager.h"
#include "ui/lua_bindings.h"

namespace host {
namespace {

// -------------------------------------------------------------------------------------- delegate properties

// A delegate installed from Lua: the std::function the host calls, and the Lua function itself so that
// reading the field gives it back.
template <class Signature>
struct LuaDelegate {
    // Held so that the getter can return the same Lua function; the call operator does not use it.
    lua::Function function;
    // Made by lua::MakeDelegate from that function; this is the part that runs when the host calls
    // the field.
    std::function<Signature> delegate;

    // Being callable lets the pair sit inside an ordinary std::function, so the host calls the
    // field the same way whoever filled it. The operator returns void, so a Signature with a
    // result would not compile when the pair is assigned to the field.
    template <class... A>
    void operator()(A... args) const {
        delegate(args...);
    }
};

// A read-write delegate field: a Lua function or nil in, the installed Lua function (or nil) out.
template <class Signature, class C>
void DelegateField(lua::Class<C>& cls, const char* name, std::function<Signature> C::*field) {
    using Installed = LuaDelegate<Signature>;
    // Both lambdas capture the pointer to member and no object, so they stay valid after this
    // function returns, and the field is looked up on whichever self is passed at each access.
    cls.Property(
        name,
        [field](C& self) {
            // target() gives a pointer only if the std::function holds exactly this type. An empty
            // field and one filled from C++ with another callable both give null here, so a nil
            // read in Lua does not prove that the field is unset.
            const Installed* installed = (self.*field).template target<Installed>();
            return installed ? installed->function : lua::Function();
        },
        [field](C& self, lua::Function function) {
            // nil arrives as an empty lua::Function. Wrapping it would leave a std::function that
            // tests true with nothing behind it, so the field is cleared instead and reads as
            // unset on the host side too.
            if (!function) {
                self.*field = nullptr;
                return;
            }
            // Made before the move in the next statement; in the other order MakeDelegate would be
            // given a moved-from function.
            auto delegate = lua::MakeDelegate<Signature>(function);
            // The assignment replaces what was there, so a field holds one handler at a time. A
            // script that wants to extend an earlier handler has to read the field first and call
            // the old function from its own.
            self.*field = Installed{std::move(function), std::move(delegate)};
        });
}

// The remote image loader: every loader of the toolkit is one, so scripts set these fields on the loaders
// they get. GetNativeFile gives the UI texture manager's texture of a local file (nil when unreadable).
void BindExLoader(lua::State& state) {
    lua::Class<ExLoader> loader(state, "", "ExLoader");
    // The prefixes are bound through a getter alone, with no setter for scripts, while URL_ROOT
    // and isAsyn are bound as members of each loader.
    loader.Base<ui::Loader>()
        .StaticProperty("URL_PREFIX", [] { return ExLoader::URL_PREFIX; })
        .StaticProperty("I18N_PREFIX", [] { return ExLoader::I18N_PREFIX; })
        .StaticProperty("URL_HTTPS", [] { return ExLoader::URL_HTTPS; })
        .StaticProperty("URL_HTTP", [] { return ExLoader::URL_HTTP; })
        .StaticProperty("File_PREFIX", [] { return ExLoader::File_PREFIX; })
        .Static("GetNativeFile",
                [](const std::string& path) -> std::optional<ui::TextureRef> {
                    auto texture = ResManager::FguiTextureManager::Instance().GetNativeFile(path);
                    // A missing texture becomes an empty optional and not a TextureRef around
                    // null, so a script can test the result itself and never holds a reference
                    // with nothing in it.
                    if (!texture) return std::nullopt;
                    return ui::TextureRef{texture};
                })
        .Field("URL_ROOT", &ExLoader::URL_ROOT)
        .Field("isAsyn", &ExLoader::isAsyn)
        .Property("mExLoadCreateDownLoad", [](ExLoader& l) { return l.mExLoadCreateDownLoad.Get(); })
        .Method("StopDownImage", &ExLoader::StopDownImage);
    // The signature is deduced from the member here. The class is deduced twice, from the binder
    // and from the member pointer, so these fields must be declared in ExLoader itself; for a
    // member inherited from a base the two deductions would disagree and the call would not
    // compile.
    DelegateField(loader, "StarDownFunc", &ExLoader::StarDownFunc);
    DelegateField(loader, "DownFunc", &ExLoader::DownFunc);
    DelegateField(loader, "EndDownFunc", &ExLoader::EndDownFunc);
    DelegateField(loader, "ErrorDownFunc", &ExLoader::ErrorDownFunc);

    // A download started by a script: `action` runs once the picture is in the web picture cache.
    lua::Class<ExLoadCreateDownLoad>(state, "", "ExLoadCreateDownLoad")
        .Base<engine::Component>()
        .Method("DownLoadImage",
                [](ExLoadCreateDownLoad& d, const std::string& url, std::function<void(int)> doneCall,
                   std::function<void()> endDoneCall, std::function<void()> errorCall,
                   std::function<void()> action) {
                    // The cache file is derived from the address, so a script names only what to
                    // download and not where it is stored.
                    const auto path = ExLoader::CachePath(url);
                    // Thrown before the download is started, so none of the four callbacks runs
                    // for such an address; the failure leaves through the exception and not
                    // through errorCall.
                    if (!path) throw std::runtime_error("no host in the web address " + url);
                    // The braces fill the callback set by position: progress with an int, end,
                    // error, then the texture callback. endDoneCall and errorCall have the same
                    // type, so swapping them would still compile.
                    d.DownLoadImage(url, *path,
                                    {std::move(doneCall), std::move(endDoneCall), std::move(errorCall),
                                     [action](std::shared_ptr<engine::Texture>) {
                                         // The texture is dropped, as the script's action takes no
                                         // argument. Calling an empty std::function throws
                                         // std::bad_function_call, hence the test.
                                         if (action) action();
                                     }});
                })
        .Method("StopDownLoadImage", &ExLoadCreateDownLoad::StopDownLoadImage);
}

// --------------------------------------------------------------------------------------- [SECTION] constants

void BindConstants(lua::State& state) {
    // Each entry passes the address of the static, so the binder is given the variable itself and
    // not a value copied at registration.
    lua::Class<AppConst>(state, "", "AppConst")
        .StaticField("AppName", &AppConst::AppName)
        .StaticField("ResDir", &AppConst::ResDir)
        .StaticField("LuaTempDir", &AppConst::LuaTempDir)
        .StaticField("AppPrefix", &AppConst::AppPrefix)
        .StaticField("ExtName", &AppConst::ExtName)
        .StaticField("AssetDir", &AppConst::AssetDir)
        .StaticField("WebUrl", &AppConst::WebUrl)
        .StaticField("FguiBundleStandardName", &AppConst::FguiBundleStandardName)
        .StaticField("FGUIDir", &AppConst::FGUIDir)
        .StaticField("FileStreamingAssetPath", &AppConst::FileStreamingAssetPath)
        .StaticField("UserId", &AppConst::UserId)
        .StaticField("SocketPort", &AppConst::SocketPort)
        .StaticField("SocketAddress", &AppConst::SocketAddress);
    // ScTransition has a name here but no path: LevelManager::ScenePath(5) fails the test against
    // its table of five and returns an empty string, so a LoadLevel with it logs an error and
    // still calls the callback.
    lua::Enum<SceneName>(state, "", "SceneName",
                         {{"ScMain", SceneName::ScMain},
                          {"ScMainUI", SceneName::ScMainUI},
                          {"ScBattle", SceneName::ScBattle},
                          {"ScLogin", SceneName::ScLogin},
                          {"ScDungeon", SceneName::ScDungeon},
                          {"ScTransition", SceneName::ScTransition}});
}

// ---------------------------------------------------------------------------------------- [SECTION] managers

void BindManagers(lua::State& state) {
    // Kept in a named variable because DelegateField is a free function that takes the class by
    // reference and cannot be part of the chained calls.
    lua::Class<GameManager> gameManager(state, "", "GameManager");
    gameManager.Base<engine::Component>().Method("FirstLoginInit", &GameManager::FirstLoginInit);
    // The signature written here must equal the declared one exactly. Pointers to members of
    // different std::function types do not convert, so a change of the field's type in GameManager
    // stops the build at this call.
    DelegateField<void()>(gameManager, "onApplicationQuitCallback", &GameManager::onApplicationQuitCallback);
    DelegateField<void(bool)>(gameManager, "onApplicationPauseCallback",
                              &GameManager::onApplicationPauseCallback);

    // GetIsShowUpdateView is bound through two lambdas to give scripts one form with a key and one
    // without. A bare member pointer would carry no default argument and could not choose between
    // overloads.
    lua::Class<UrlManager>(state, "", "UrlManager")
        .Base<engine::Component>()
        .Method("OnInitUrl", &UrlManager::OnInitUrl)
        // The answer as JSON text (what the scripts hold after an HTTP request).
        .Method("ParseServerJson",
                [](UrlManager& self, const std::string& jsonText) {
                    // The last argument turns parse exceptions off, so malformed text gives a
                    // discarded value. The ordered type keeps the members in the order of the
                    // text.
                    const auto json = nlohmann::ordered_json::parse(jsonText, nullptr, false);
                    // A discarded value is not an object either, so this one test turns away
                    // broken text as well as valid JSON of another kind, such as [1,2] or 5.
                    if (!json.is_object()) throw std::invalid_argument("the answer is not a JSON object");
                    self.ParseServerJson(json);
                })
        .Method("GetServerData", &UrlManager::GetServerData)
        .Method("GetServerDataValue", &UrlManager::GetServerDataValue)
        .Method("GetGameUrl", &UrlManager::GetGameUrl)
        .Method("GetAccountUrl", &UrlManager::GetAccountUrl)
        .Method("GetGameKey", &UrlManager::GetGameKey)
        .Method("GetSource", &UrlManager::GetSource)
        .Method("IsOutPackage", &UrlManager::IsOutPackage)
        .Method("GetUpdateUrl", &UrlManager::GetUpdateUrl)
        .Method("GetForceUpdateUrl", &UrlManager::GetForceUpdateUrl)
        .Method("GetLangUpdateUrl", &UrlManager::GetLangUpdateUrl)
        .Method("isReview", &UrlManager::isReview)
        .Method("GetIsShowUpdateView",
                [](UrlManager& self, const std::string& key) { return self.GetIsShowUpdateView(key); })
        .Method("GetIsShowUpdateView", [](UrlManager& self) { return self.GetIsShowUpdateView(); });

    // ExLoader and ExLoadCreateDownLoad are bound as part of this step; no other place calls the
    // helper.
    BindExLoader(state);

    lua::Class<StrataInfo>(state, "", "StrataInfo")
        .Static("GetVersion", &StrataInfo::GetVersion)
        .Static("GetDownloadURL", &StrataInfo::GetDownloadURL)
        .Static("GetInfo", &StrataInfo::GetInfo);

    // The scene switcher's members are bound with it; until then the class names its objects.
    lua::Class<LevelManager>(state, "", "LevelManager")
        .Base<engine::Component>()
        .Method("LoadLevel", &LevelManager::LoadLevel)
        .Method("preLoadLoadingUiObj", &LevelManager::preLoadLoadingUiObj)
        .Method("AddLevel", &LevelManager::AddLevel)
        .Method("GetSceneName", &LevelManager::GetSceneName)
        .Method("SetToProgress", &LevelManager::SetToProgress)
        .Method("SceneLoadSuccessNotify", &LevelManager::SceneLoadSuccessNotify)
        .Method("DoLuaString", &LevelManager::DoLuaString)
        .Method("UnDoLoading", &LevelManager::UnDoLoading)
        .Method("UnDoLoadingHandler", &LevelManager::UnDoLoadingHandler)
        .Method("RemoveLoadUi", &LevelManager::RemoveLoadUi)
        .Field("currentMapID", &LevelManager::currentMapID)
        .Field("_switchCount", &LevelManager::_switchCount)
        .Field("toPercent", &LevelManager::toPercent)
        .Field("m_tempo", &LevelManager::m_tempo);
}

// --------------------------------------------------------------------------------------- [SECTION] accessors

// GetXxxManager(): the manager registered under kName, or nil. A manager whose class its subsystem has
// not bound yet reads as nil as well (logged once).
template <class T, const std::string& kName>
T* Manager() {
    // A lookup that adds nothing, unlike the InstanceManager accessors, so a script that asks
    // before the manager has been added gets nil.
    return AppFacade::Instance().GetManager<T>(kName);
}

// Each instantiation of Manager is a plain function without parameters, so its address can be
// registered directly. The key is a reference template argument and must be a string object with
// static storage; a literal would not compile. It has to equal the key the manager was added
// under.
void BindAccessors(lua::State& state) {
    lua::GlobalFunction(state, "", "GetUrlManager", &Manager<UrlManager, ManagerName::Url>);
    lua::GlobalFunction(state, "", "GetLevelManager", &Manager<LevelManager, ManagerName::Level>);
    lua::GlobalFunction(state, "", "GetSoundManager",
                        &Manager<LuaFramework::SoundManager, ManagerName::Sound>);
    lua::GlobalFunction(state, "", "GetObjectPoolManager",
                        &Manager<ObjectPoolManager, ManagerName::ObjectPool>);
    lua::GlobalFunction(state, "", "GetBattleObjectManager",
                        &Manager<BattleObjectManager, ManagerName::BattleObjectManager>);
    lua::GlobalFunction(state, "", "GetAlarmClockManager",
                        &Manager<AlarmClockManager, ManagerName::AlarmClock>);
}

}  // namespace

// ------------------------------------------------------------------------------------ [SECTION] registration

void RegisterStartupBindings(lua::State& state) {
    BindConstants(state);
    BindManagers(state);
    // Of the six manager types returned here, BindManagers binds UrlManager and LevelManager. The
    // sound, object pool, battle object and alarm clock classes are not bound by these three
    // steps, so their accessors depend on their own subsystems.
    BindAccessors(state);
}

}  // namespace host
