/*
 * Prepares the environment for the sandbox library and reads back what it recorded.
 * UseSandboxKvocore writes the configuration and stores the record path, which RecordLines opens
 * afresh on each call. The record file is shared by the whole process and not emptied here, so a
 * caller notes the line count as a mark, acts, pumps the engine with StepUntil and searches past
 * the mark.
 */
#include "kvocore_sandbox.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "sdk/native_library.h"
#include "support/temp_dir.h"

namespace sdk_test {
namespace {

// Failures the tests rely on: a login text ending in a blank, a binding code of -1, a purchase text " "
// (answered after a while, so a second purchase meets the first in flight).
constexpr const char* kSandboxConfig = R"({
  "delay_ms": 0,
  "record_file": "RECORD",
  "record_calls": true,
  "calls": {
    "CAccountLogin": {"result": "fail", "code": 7, "text": "failed "},
    "CAccountBindingAccount": {"result": "fail", "code": -1, "text": "binding refused"},
    "CPurchaseStartPurchase": {"result": "fail", "code": 42, "text": " ", "delay_ms": 200}
  }
})";

std::string& RecordPath() {
    static std::string path;
    return path;
}

}  // namespace

bool UseSandboxKvocore() {
#ifdef KVOCORE_DIR
    // The initialiser of a function-local static runs once, so later calls reuse the same folder,
    // and the static TempDir keeps the configuration and record file until the process exits.
    static const bool ready = [] {
        static testing_support::TempDir dir;
        RecordPath() = dir / "record.jsonl";
        std::string config = kSandboxConfig;
        // The search is case-sensitive and so passes over the lower-case "record_file" key to the
        // placeholder value.
        config.replace(config.find("RECORD"), 6, RecordPath());
        setenv("KVOCORE_SANDBOX", dir.Write("sandbox.json", config).c_str(), 1);
        Kvo::NativeLibrary::SetKvocoreFolder(KVOCORE_DIR);
        return true;
    }();
    return ready;
#else
    return false;
#endif
}

bool StepUntil(engine::Engine& engine, const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        engine.Step(0.016);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<nlohmann::json> RecordLines() {
    std::vector<nlohmann::json> lines;
    std::ifstream in(RecordPath());
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<nlohmann::json> RecordSince(std::size_t mark) {
    std::vector<nlohmann::json> lines = RecordLines();
    // Clamped, so a mark beyond the end yields an empty list instead of an invalid iterator.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())));
    return lines;
}

nlohmann::json FindRecord(std::size_t mark, const std::string& key, const std::string& name) {
    for (nlohmann::json& line : RecordSince(mark))
        if (line.value(key, "") == name) return line;
    return nullptr;
}

}  // namespace sdk_test
