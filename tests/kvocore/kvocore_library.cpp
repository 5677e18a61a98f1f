/*
 * Loads the kvocore library for a test and records the callbacks it makes. The constructor empties
 * the log, prepares a temporary folder and the configuration, then calls dlopen; the ListenTo
 * methods register the plain functions below, which pass their arguments through Push into
 * EventLog. Those functions carry no context argument, so the log is one process-wide list guarded
 * by a mutex, and it cannot tell two loaded libraries apart. Tests wait for a number of events and
 * then read a copy.
 */
#include "kvocore_library.h"

#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

namespace kvotest {
namespace {

std::mutex g_mutex;
std::condition_variable g_arrived;
std::vector<Event> g_events;

// Copies the strings while the callback is still running and notes the thread it runs on. Null and
// "" are both stored as empty text, so textIsNull keeps them apart for `text`; `text2` has no such
// flag.
void Push(std::string name, int code, int number = 0, const char* text = nullptr,
          const char* text2 = nullptr) {
    Event e{std::move(name),           code, number, text ? text : "", text == nullptr, text2 ? text2 : "",
            std::this_thread::get_id()};
    EventLog::Add(std::move(e));
}

void OnLoginFinished(int code, const char* error) {
    Push("loginFinished", code, 0, error);
}
void OnLoginCancel() {
    Push("loginCancel", 0);
}
void OnLogoutFinished(int from) {
    Push("logoutFinished", 0, from);
}
// Here the string comes first and the code second, the reverse of the other callbacks that take
// both.
void OnBindingFinished(const char* result, int code) {
    Push("bindingFinished", code, 0, result);
}
void OnInitFinished(int code) {
    Push("initFinished", code);
}
void OnCommentFinished(int code) {
    Push("commentFinished", code);
}
void OnShareFinished(int code) {
    Push("shareFinished", code);
}
void OnPurchaseFinished(int code, const char* error) {
    Push("purchaseFinished", code, 0, error);
}
void OnPurchaseCancel() {
    Push("purchaseCancel", 0);
}
void OnJoinRoom(int code, const char* room, int member) {
    Push("joinRoom", code, member, room);
}
void OnStatusUpdate(int code, const char* room, int member) {
    Push("statusUpdate", code, member, room);
}
void OnQuitRoom(int code, const char* room) {
    Push("quitRoom", code, 0, room);
}
void OnUpload(int code, const char* path, const char* id) {
    Push("uploadFile", code, 0, path, id);
}
void OnDownload(int code, const char* path, const char* id) {
    Push("downloadFile", code, 0, path, id);
}
void OnPlayed(int code, const char* path) {
    Push("playRecordedFile", code, 0, path);
}
void OnMessageKey(int code) {
    Push("applyMessageKey", code);
}
void OnSpeechToText(int code, const char* id, const char* result) {
    Push("speechToText", code, 0, id, result);
}
// The second number, `error`, is stored in Event::number.
void OnStreamSpeech(int code, int error, const char* result) {
    Push("streamSpeechToText", code, error, result);
}

}  // namespace

KvocoreLibrary::KvocoreLibrary(const std::string& configJson) {
    EventLog::Clear();
    std::string pattern = (std::filesystem::temp_directory_path() / "kvocore_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards `pattern` holds the real folder
    // name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    if (configJson.empty()) {
        // Keeps a value inherited from the environment from configuring the library.
        unsetenv("KVOCORE_SANDBOX");
    } else {
        std::string text = configJson;
        // The search resumes at the start of the inserted path, so the loop ends as long as that
        // path does not itself contain the marker.
        for (auto at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@", at)) {
            text.replace(at, 5, m_dir.string());
        }
        const auto path = m_dir / "sandbox.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // dlopen runs.
        std::ofstream(path) << text;
        setenv("KVOCORE_SANDBOX", path.c_str(), 1);
    }
    m_handle = dlopen(KVOCORE_PATH, RTLD_NOW | RTLD_LOCAL);
    // The variable exists only across dlopen, so the library has to read it while loading.
    // Clearing it before the check keeps it from leaking into the next test when loading fails.
    unsetenv("KVOCORE_SANDBOX");
    if (!m_handle) throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
}

KvocoreLibrary::~KvocoreLibrary() {
    // The library goes first so that it is closed before its folder disappears.
    Unload();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

void* KvocoreLibrary::Symbol(const char* name) const {
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

void KvocoreLibrary::Unload() {
    if (m_handle) dlclose(m_handle);
    // Makes a second call harmless, such as the destructor's after a test has unloaded the library
    // itself.
    m_handle = nullptr;
}

bool KvocoreLibrary::Mapped() {
    void* handle = dlopen(KVOCORE_PATH, RTLD_NOW | RTLD_NOLOAD);
    // A successful RTLD_NOLOAD adds a reference, which would keep the library mapped if it were
    // not given back.
    if (handle) dlclose(handle);
    return handle != nullptr;
}

void KvocoreLibrary::ListenToAccount() const {
    KVO(*this, CAccountSetCallback, OnLoginFinished, OnLoginCancel, OnLogoutFinished, OnBindingFinished,
        OnInitFinished, OnCommentFinished, OnShareFinished);
}

void KvocoreLibrary::ListenToPurchase() const {
    KVO(*this, CPurchaseSetCallback, OnPurchaseFinished, OnPurchaseCancel);
}

void KvocoreLibrary::ListenToVoice() const {
    KVO(*this, CGameVoiceSetCallback, OnJoinRoom, OnStatusUpdate, OnQuitRoom, OnUpload, OnDownload, OnPlayed,
        OnMessageKey, OnSpeechToText, OnStreamSpeech);
}

void EventLog::Add(Event event) {
    std::lock_guard lock(g_mutex);
    g_events.push_back(std::move(event));
    g_arrived.notify_all();
}

void EventLog::Clear() {
    std::lock_guard lock(g_mutex);
    g_events.clear();
}

bool EventLog::WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_mutex);
    // The predicate also counts events that came before the wait began, and it absorbs spurious
    // wake-ups.
    return g_arrived.wait_for(lock, timeout, [count] { return g_events.size() >= count; });
}

std::vector<Event> EventLog::Events() {
    std::lock_guard lock(g_mutex);
    return g_events;
}

std::string TakeString(char* text) {
    if (!text) {
        ADD_FAILURE() << "expected a string, got NULL";
        return {};
    }
    std::string copy(text);
    // Under AddressSanitizer both calls fail loudly for memory that malloc did not hand out.
    EXPECT_GE(malloc_usable_size(text), copy.size() + 1);
    free(text);
    return copy;
}

}  // namespace kvotest
