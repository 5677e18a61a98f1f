#pragma once
// The sandbox SDK library as the SDK tests use it: the bridge finds the built libkvocore.so, which
// answers at once from its own thread with the configuration of kvocore_sandbox.cpp, and records every
// entry point call in its record file.
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/engine.h"

namespace sdk_test {

// Points the bridge at the built library; false when this build has no kvocore (the test then skips).
// Call before anything touches the library: the configuration is read when it loads.
bool UseSandboxKvocore();

// Steps `engine` until `done` holds; false after `seconds` of real time. Answers come from the
// library's thread, so this is the one wait on real time the SDK tests need.
bool StepUntil(engine::Engine& engine, const std::function<bool()>& done, double seconds = 10);

// The record file's lines so far; `RecordSince(mark)` those after the first `mark` lines.
std::vector<nlohmann::json> RecordLines();
std::vector<nlohmann::json> RecordSince(std::size_t mark);
// The first line since `mark` whose "entry" (a call) or "call" (what the sandbox showed) is `name`, or
// null.
nlohmann::json FindRecord(std::size_t mark, const std::string& key, const std::string& name);

}  // namespace sdk_test
