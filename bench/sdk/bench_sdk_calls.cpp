// The SDK bridge's two hot paths against the sandbox library: a forward called from Lua, through the
// binding and the bound entry point into the library and back, beside the same entry point called
// directly through dlsym (the target is at most 3 times the direct call); and the run loop delivering
// 100,000 callbacks that a native thread raised, to a delegate on the main thread.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_log.h"
#include "kvocore.h"
#include "lua/state.h"
#include "sdk/lua_bindings.h"
#include "sdk/native_library.h"
#include "sdk/runloop.h"
#include "sdk/sdk_center.h"
#include "sdk/sdk_sync_event.h"

namespace {

// The library of this build, with the default sandbox (no record file, no delay rules).
void* SandboxLibrary() {
    static void* handle = [] {
        unsetenv("KVOCORE_SANDBOX");
        Kvo::NativeLibrary::SetKvocoreFolder(KVOCORE_DIR);
        return dlopen(KVOCORE_DIR "/libkvocore.so", RTLD_NOW | RTLD_LOCAL);
    }();
    return handle;
}

// The scripts' side: one forward per Lua call; arg 0: a flag query, 1: a text query.
void BM_ForwardFromLua(benchmark::State& state) {
    engine::EngineLog::SetDefaultOutput(false);
    if (!SandboxLibrary() || !Kvo::SDKCenter::GetInstance()) {
        state.SkipWithError("no kvocore");
        return;
    }
    lua::State lua;
    Kvo::RegisterSdkBindings(lua);
    const bool text = state.range(0) != 0;
    lua.DoString(text ? "local a = Kvo.SDKCenter.GetAccount() function f() return a:AppId() end"
                      : "local a = Kvo.SDKCenter.GetAccount() function f() return a:IsDefault() end");
    // One Lua call runs the forward 100 times, so the host's call into Lua hardly counts.
    lua.DoString("function run() local r for i = 1, 100 do r = f() end return r end");
    for (auto _ : state) benchmark::DoNotOptimize(lua.Call("run"));
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ForwardFromLua)->Arg(0)->Arg(1)->ArgName("text");

// The same entry point called directly, with the string result copied and freed as the bridge does.
void BM_DirectNativeCall(benchmark::State& state) {
    void* library = SandboxLibrary();
    if (!library) {
        state.SkipWithError("no kvocore");
        return;
    }
    const bool text = state.range(0) != 0;
    auto isDefault = reinterpret_cast<int (*)()>(dlsym(library, "CAccountIsDefault"));
    auto appId = reinterpret_cast<char* (*)()>(dlsym(library, "CAccountGetAppId"));
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            if (text) {
                char* id = appId();
                std::string copy(id);
                std::free(id);
                benchmark::DoNotOptimize(copy);
            } else {
                benchmark::DoNotOptimize(isDefault() == 1);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DirectNativeCall)->Arg(0)->Arg(1)->ArgName("text");

// A native thread raises 100,000 share-finished callbacks; the main thread's frames deliver each to the
// account's delegate. Reported per callback, from the first post to the last delivery.
void BM_RunloopDeliversNativeCallbacks(benchmark::State& state) {
    engine::EngineLog::SetDefaultOutput(false);
    if (!SandboxLibrary() || !Kvo::SDKCenter::GetInstance()) {
        state.SkipWithError("no kvocore");
        return;
    }
    constexpr int kCallbacks = 100000;
    engine::Engine engine;
    host::Runloop::Instance();
    int64_t delivered = 0;
    Kvo::SDKCenter::GetAccount()->SetDidShareFinishedCallback([&](int) { ++delivered; });
    for (auto _ : state) {
        const int64_t target = delivered + kCallbacks;
        std::thread native([] {
            for (int i = 0; i < kCallbacks; ++i)
                Kvo::SDKSyncEvent::Post(nullptr, i, Kvo::SDKSyncEvent::DidShareFinished);
        });
        while (delivered < target) engine.Step(0.016);
        native.join();
    }
    Kvo::SDKCenter::GetAccount()->SetDidShareFinishedCallback(nullptr);
    state.SetItemsProcessed(state.iterations() * kCallbacks);
}
BENCHMARK(BM_RunloopDeliversNativeCallbacks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
