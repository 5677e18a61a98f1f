#pragma once
// Runs the body of a callback that the native library calls. Nothing may unwind into the library's C
// frames, so a failure is logged here and the callback returns normally.
#include <exception>
#include <string>

#include "engine/engine_log.h"

namespace Kvo {

template <class Body>
void GuardNativeCallback(const char* name, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        try {
            engine::EngineLog::Exception(std::string("===-KVO.") + name + " failed: " + e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            engine::EngineLog::Exception(std::string("===-KVO.") + name + " failed");
        } catch (...) {
        }
    }
}

// Invokes a delegate that the scripts installed, on a copy so the delegate may replace itself; a failure
// becomes a warning of `prefix` followed by the failure's text.
template <class Delegate, class... Args>
void InvokeDelegate(const Delegate& installed, const char* prefix, Args&&... args) {
    Delegate delegate = installed;
    try {
        delegate(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        engine::EngineLog::Warning(std::string(prefix) + e.what());
    } catch (...) {
        engine::EngineLog::Warning(std::string(prefix) + "unknown error");
    }
}

}  // namespace Kvo
