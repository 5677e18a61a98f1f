#include "engine/engine_log.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/main_thread.h"

namespace engine {
namespace {

struct Entry {
    int id;
    bool threaded;
    EngineLog::Listener listener;
};
using EntryList = std::vector<Entry>;

// Listeners are replaced copy-on-write, so logging takes one short lock to copy a pointer and calls the
// listeners without holding it (a listener may log or remove itself).
struct Registry {
    std::mutex mutex;
    std::shared_ptr<const EntryList> entries = std::make_shared<EntryList>();
    std::atomic<uint64_t> version{1};  // bumped on every change, so threads can keep a cached copy
    int nextId = 1;
    std::atomic<bool> defaultOutput{true};
    std::mutex outputMutex;
};

Registry& GetRegistry() {
    static Registry* registry = new Registry();  // outlives static destructors of threads still logging
    return *registry;
}

int Add(EngineLog::Listener listener, bool threaded) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto next = std::make_shared<EntryList>(*r.entries);
    int id = r.nextId++;
    next->push_back({id, threaded, std::move(listener)});
    r.entries = std::move(next);
    r.version.fetch_add(1);
    return id;
}

// The listener list as this thread last saw it; re-read only when it changed, so logging from many threads
// touches no shared reference count. A message logged from inside a listener keeps the list the outer
// message is iterating.
thread_local int t_depth = 0;

const EntryList& CurrentEntries(Registry& r) {
    thread_local uint64_t seen = 0;
    thread_local std::shared_ptr<const EntryList> cached;
    const uint64_t now = r.version.load(std::memory_order_acquire);
    if (now != seen && t_depth == 0) {
        std::lock_guard lock(r.mutex);
        cached = r.entries;
        seen = r.version.load(std::memory_order_relaxed);
    }
    return *cached;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Log:
            return "Log";
        case LogType::Exception:
            return "Exception";
    }
    return "Log";
}

void EngineLog::Log(std::string_view message) {
    Write(LogType::Log, message);
}
void EngineLog::Warning(std::string_view message) {
    Write(LogType::Warning, message);
}
void EngineLog::Error(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Error, message, stackTrace);
}
void EngineLog::Exception(std::string_view message, std::string_view stackTrace) {
    Write(LogType::Exception, message, stackTrace);
}
void EngineLog::Assertion(std::string_view message) {
    Write(LogType::Assert, message);
}

void EngineLog::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    Registry& r = GetRegistry();
    if (r.defaultOutput.load(std::memory_order_relaxed)) {
        std::lock_guard lock(r.outputMutex);
        std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()),
                     message.data());
        if (!stackTrace.empty())
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
    }
    const EntryList& entries = CurrentEntries(r);
    const bool onMain = IsMainThread();
    ++t_depth;
    for (const Entry& e : entries) {
        if (e.threaded || onMain) e.listener(type, message, stackTrace);
    }
    --t_depth;
}

int EngineLog::AddMainThreadListener(Listener listener) {
    return Add(std::move(listener), false);
}
int EngineLog::AddThreadedListener(Listener listener) {
    return Add(std::move(listener), true);
}

void EngineLog::RemoveListener(int id) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto next = std::make_shared<EntryList>();
    for (const Entry& e : *r.entries)
        if (e.id != id) next->push_back(e);
    r.entries = std::move(next);
    r.version.fetch_add(1);
}

void EngineLog::SetDefaultOutput(bool enabled) {
    GetRegistry().defaultOutput.store(enabled);
}
bool EngineLog::DefaultOutput() {
    return GetRegistry().defaultOutput.load();
}

}  // namespace engine
