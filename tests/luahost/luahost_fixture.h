#pragma once
// A sandboxed Lua host: the asset system on a fresh folder (assets_test::AssetsApp), the engine's data
// folder under it, a "GameManager" object for the managers, and scripts served as text assets of one
// bundle.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/assets_fixture.h"
#include "assets/bundle_fixture.h"
#include "engine/application.h"
#include "framework/app_const.h"
#include "framework/app_facade.h"
#include "lua/state.h"
#include "luahost/lua_loader.h"
#include "luahost/lua_manager.h"
#include "support/log_capture.h"

namespace luahost_test {

// A script of the game folder ("Assets/Code/LuaFramework/Lua/<name>").
inline assets_test::TestObject GameScript(const std::string& name, std::string source) {
    return assets_test::Text(std::string(host::LuaLoader::kGameScriptFolder) + name, std::move(source));
}
// A script of the binding layer's folder.
inline assets_test::TestObject BindingScript(const std::string& name, std::string source) {
    return assets_test::Text(host::LuaLoader::BindingScriptFolder() + name, std::move(source));
}

class LuaHostTest : public ::testing::Test {
  protected:
    LuaHostTest() {
        engine::Application::SetDataPath(app.dir / "app");
        host::AppFacade::Reset();
        gameManager = app.engine.CreateNode("GameManager");
    }
    ~LuaHostTest() override {
        // The managers go first: the Lua loader gives its assets back to a registry that still exists.
        app.engine.DestroyImmediate(gameManager);
        host::AppFacade::Reset();
        host::LuaManager::SetBindingRegistrar({});
        host::LuaManager::debugMode = false;
    }

    void Scripts(const std::vector<assets_test::TestObject>& scripts) {
        assets_test::ActivateBundles({{"lua", scripts}});
    }
    host::LuaManager* AddLuaManager() {
        return host::AppFacade::Instance().AddManager<host::LuaManager>(host::ManagerName::Lua);
    }
    // The first result of a Lua expression in the manager's state.
    static lua::Value Eval(host::LuaManager& lua, const std::string& expression) {
        lua.DoString("function __eval() return " + expression + " end");
        auto results = lua.CallFunction("__eval");
        return results && !results->empty() ? results->front() : lua::Value();
    }
    static std::string EvalString(host::LuaManager& lua, const std::string& expression) {
        return Eval(lua, "tostring(" + expression + ")").string().value_or("");
    }
    size_t FrameDrivers() const {
        size_t count = 0;
        for (const auto& c : gameManager->components())
            count += dynamic_cast<lua::FrameDriver*>(c.get()) != nullptr;
        return count;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) app.engine.Step(1.0 / 30);
    }

    testing_support::LogCapture log;
    assets_test::AssetsApp app;
    engine::Node* gameManager = nullptr;
};

}  // namespace luahost_test
