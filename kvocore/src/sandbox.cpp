#include "sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "c_string.h"

namespace kvocore {
namespace {

Sandbox* g_sandbox = nullptr;

SandboxConfig ReadConfig() {
    const char* path = std::getenv("KVOCORE_SANDBOX");
    if (!path || !*path) return {};
    std::string error;
    SandboxConfig config = LoadSandboxConfig(path, error);
    if (!error.empty()) {
        std::fprintf(stderr, "kvocore: sandbox configuration \"%s\" %s; using the defaults\n", path,
                     error.c_str());
    }
    return config;
}

std::string RandomSessionId() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id = "sandbox-session-";
    for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(device)];
    return id;
}

// The library's lifetime: the sandbox is made when the library is loaded and, on unload, its worker is
// stopped and joined before anything it uses goes away.
__attribute__((constructor)) void LoadSandbox() {
    g_sandbox = new Sandbox(ReadConfig());
}

__attribute__((destructor)) void UnloadSandbox() {
    g_sandbox->scheduler.Stop();
    delete g_sandbox;
    g_sandbox = nullptr;
}

}  // namespace

void FunctionCall::Begin() {
    m_name.clear();
    m_params.clear();
}

void FunctionCall::AddParam(std::string_view key, std::string_view value) {
    if (!key.empty()) m_params[std::string(key)] = value;
}

void FunctionCall::End(StringMap& otherInfo) {
    if (m_name.empty()) return;
    for (auto it = otherInfo.lower_bound("lastFunction."); it != otherInfo.end();) {
        if (it->first.rfind("lastFunction.", 0) != 0) break;
        it = otherInfo.erase(it);
    }
    otherInfo["lastFunction"] = m_name;
    for (const auto& [key, value] : m_params) otherInfo["lastFunction." + key] = value;
    Begin();
}

Sandbox::Sandbox(SandboxConfig cfg) : config(std::move(cfg)), record(config.recordFile) {
    account.otherInfo = config.account.otherInfo;
    account.syncParams = config.account.syncParams;
    purchase.otherInfo = config.purchase.otherInfo;
    if (config.account.signedIn) SignIn();
}

Sandbox& Sandbox::Get() {
    return *g_sandbox;
}

void Sandbox::After(std::string_view entryPoint, std::function<void()> task) {
    scheduler.Post(std::chrono::milliseconds(config.DelayMs(entryPoint)), std::move(task));
}

void Sandbox::SignIn() {
    account.signedIn = true;
    const std::string& configured = config.account.user.sessionId;
    account.sessionId = configured.empty() ? RandomSessionId() : configured;
}

void Sandbox::SignOut() {
    account.signedIn = false;
    account.sessionId.clear();
}

void Trace(const char* entryPoint, nlohmann::json arguments) {
    Sandbox& sb = Sandbox::Get();
    if (!sb.config.recordCalls) return;
    arguments["entry"] = entryPoint;
    std::lock_guard lock(sb.mutex);
    sb.record.Write(arguments);
}

std::string Withheld(const char* value) {
    return "(" + std::to_string(Arg(value).size()) + " bytes)";
}

void SetInfo(StringMap& map, const char* key, const char* value) {
    if (key && *key) map[key] = Arg(value);
}

std::optional<std::string> GetInfo(const StringMap& map, const char* key) {
    auto it = key ? map.find(key) : map.end();
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace kvocore
