#pragma once
// The frame's exception boundary. Each kind of call the engine makes (a component hook, an end-of-frame
// action, a routine's step or wait) goes through Guarded once, so one component, routine or callback that
// throws never ends the frame: the exception is written to the engine log as an exception and the caller goes
// on with the next. Main thread only.
#include <exception>
#include <string>
#include <string_view>

namespace engine {

class Component;
struct RoutineState;

// "Update of host::LevelManager on node 'Main'"; "Update of a component that destroyed itself" when
// `component` is null (the hook destroyed it before throwing).
std::string HookSite(const Component* component, std::string_view hook);
// The same for a routine's step: "routine of <type> on node '<name>'", plain "routine" for a routine
// started on the engine itself.
std::string RoutineSite(const RoutineState* state, std::string_view what);

// Logs "<site> failed: <what>" through EngineLog::Exception.
void LogFailure(const std::string& site, const char* what);

// Runs `call`; false when it threw, after logging it. `site()` names the call and is run only then.
template <class Call, class Site>
bool Guarded(Call&& call, Site&& site) noexcept {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        LogFailure(site(), e.what());
    } catch (...) {
        LogFailure(site(), nullptr);
    }
    return false;
}

}  // namespace engine
