/*
 * Builds the text that names a failed hook, with its component type and node, and passes failures
 * to the engine log.
 */
#include "engine/hook_guard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/component.h"
#include "engine/engine_log.h"
#include "engine/node.h"

namespace engine {
namespace {

std::string TypeName(const Component& component) {
    const char* mangled = typeid(component).name();
    int status = 0;
    // The demangler returns a malloc'd buffer, hence free as the deleter. If it fails, the mangled
    // name is used, so a log line still names the type.
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

}  // namespace

std::string HookSite(const Component* component, std::string_view hook) {
    std::string site(hook);
    if (!component) return site + " of a component that destroyed itself";
    return site + " of " + TypeName(*component) + " on node '" + component->node().name() + "'";
}

void LogFailure(const std::string& site, const char* what) {
    EngineLog::Exception(site + " failed: " + (what ? what : "unknown exception"));
}

}  // namespace engine
