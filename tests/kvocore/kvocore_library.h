#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kvocore.h"

namespace kvotest {

// A fresh copy of libkvocore.so, loaded with dlopen after KVOCORE_SANDBOX was pointed at a file holding
// `configJson` (no variable when empty) in a temporary folder of its own; "@DIR@" in the text stands for
// that folder. Unloaded on destruction.
class KvocoreLibrary {
  public:
    explicit KvocoreLibrary(const std::string& configJson = "");
    ~KvocoreLibrary();
    KvocoreLibrary(const KvocoreLibrary&) = delete;
    KvocoreLibrary& operator=(const KvocoreLibrary&) = delete;

    void* Symbol(const char* name) const;

    template <class Fn>
    Fn* Entry(const char* name) const {
        void* symbol = Symbol(name);
        if (!symbol) throw std::runtime_error(std::string("not exported: ") + name);
        return reinterpret_cast<Fn*>(symbol);
    }

    void Unload();
    // Whether the dynamic loader still has the library mapped.
    static bool Mapped();

    const std::filesystem::path& Dir() const { return m_dir; }

    // Registers callbacks that append to the event log (account, purchase or voice).
    void ListenToAccount() const;
    void ListenToPurchase() const;
    void ListenToVoice() const;

  private:
    std::filesystem::path m_dir;
    void* m_handle = nullptr;
};

// Calls entry point `name` of `lib` with the signature declared in kvocore.h, e.g.
// KVO(lib, CAccountLogin) or KVO(lib, CAccountSetOtherInfo, "key", "value").
#define KVO(lib, name, ...) ((lib).Entry<decltype(name)>(#name))(__VA_ARGS__)

// One callback that arrived: its name, its numbers and strings, and the thread it came on.
struct Event {
    std::string name;
    int code = 0;
    int number = 0;
    std::string text;
    bool textIsNull = false;
    std::string text2;
    std::thread::id thread;
};

// The callbacks registered by ListenTo… append here, from the library's thread.
class EventLog {
  public:
    static void Add(Event event);
    static void Clear();
    // Waits until `count` events have arrived (true) or `timeout` passed (false).
    static bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    static std::vector<Event> Events();
};

// Frees a string result after checking that it is a live malloc block that holds it; returns the text.
std::string TakeString(char* text);

}  // namespace kvotest
