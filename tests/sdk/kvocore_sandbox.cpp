#include "kvocore_sandbox.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "sdk/native_library.h"
#include "support/temp_dir.h"

namespace sdk_test {
namespace {

// Failures the tests rely on: a login text ending in a blank, a binding code of -1, a purchase text " ".
constexpr const char* kSandboxConfig = R"({
  "delay_ms": 0,
  "calls": {
    "CAccountLogin": {"result": "fail", "code": 7, "text": "failed "},
    "CAccountBindingAccount": {"result": "fail", "code": -1, "text": "binding refused"},
    "CPurchaseStartPurchase": {"result": "fail", "code": 42, "text": " "}
  }
})";

}  // namespace

bool UseSandboxKvocore() {
#ifdef KVOCORE_DIR
    static const bool ready = [] {
        static testing_support::TempDir dir;
        setenv("KVOCORE_SANDBOX", dir.Write("sandbox.json", kSandboxConfig).c_str(), 1);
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

}  // namespace sdk_test
