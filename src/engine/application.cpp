/*
 * Holds the process-wide settings behind the static Application, Screen and Input calls. All of
 * them read and write one State object reached through S(), and most setters only store a value
 * for others to read later. Quitting and low-memory listeners share one list, told apart by a
 * flag, and Raise calls the matching ones in the order they were added. The state has no lock, so
 * use it from one thread.
 */
#include "engine/application.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "engine/engine.h"

namespace engine {
namespace {

// The initial values hold until a setter changes them, and Reset brings them back.
struct State {
    RuntimePlatform platform = RuntimePlatform::Android;
    std::string dataPath, streamingAssetsPath, persistentDataPath, temporaryCachePath;
    int targetFrameRate = 60;  // the rate the game sets as it starts, so its first frames are not slower
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int exitCode = 0;
    bool paused = false;
    int screenWidth = 1080, screenHeight = 1920;
    int sleepTimeout = 0;
    bool multiTouch = true;
    uint64_t presses = 0;
    struct Listener {
        int id;
        bool quitting;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners;
    int nextId = 1;
};

// Created on first use, so it is ready even for calls made while other static objects are being
// initialized.
State& S() {
    static State state;
    return state;
}

// Works on the list as it was at the start: a listener removed during the round is still called in
// it, and one added has to wait for the next.
void Raise(bool quitting) {
    std::vector<State::Listener> copy = S().listeners;  // a listener may add or remove listeners
    for (const auto& l : copy)
        if (l.quitting == quitting) l.fn();
}

}  // namespace

// Ignores case and takes "iphone" as a second name for iOS. An unknown name returns false and
// leaves `out` unchanged.
bool ParsePlatform(const std::string& name, RuntimePlatform& out) {
    std::string lower = name;
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "android")
        out = RuntimePlatform::Android;
    else if (lower == "ios" || lower == "iphone")
        out = RuntimePlatform::IPhonePlayer;
    else if (lower == "windows")
        out = RuntimePlatform::WindowsPlayer;
    else if (lower == "webgl")
        out = RuntimePlatform::WebGLPlayer;
    else if (lower == "editor")
        out = RuntimePlatform::Editor;
    else
        return false;
    return true;
}

// ParsePlatform accepts each of these names, so a name written out can be read back.
const char* PlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "iOS";
        case RuntimePlatform::WindowsPlayer:
            return "Windows";
        case RuntimePlatform::WebGLPlayer:
            return "WebGL";
        case RuntimePlatform::Editor:
            return "Editor";
    }
    // Reached only by a value that has no case above.
    return "Android";
}

RuntimePlatform Application::platform() {
    return S().platform;
}
void Application::SetPlatform(RuntimePlatform platform) {
    S().platform = platform;
}

// Like the other path getters, returns a reference to the stored string. A later setter call or
// Reset changes what it shows, so copy it to keep the old value.
const std::string& Application::dataPath() {
    return S().dataPath;
}
const std::string& Application::streamingAssetsPath() {
    return S().streamingAssetsPath;
}
const std::string& Application::persistentDataPath() {
    return S().persistentDataPath;
}
const std::string& Application::temporaryCachePath() {
    return S().temporaryCachePath;
}
void Application::SetDataPath(std::string path) {
    S().dataPath = std::move(path);
}
void Application::SetStreamingAssetsPath(std::string path) {
    S().streamingAssetsPath = std::move(path);
}
void Application::SetPersistentDataPath(std::string path) {
    S().persistentDataPath = std::move(path);
}
void Application::SetTemporaryCachePath(std::string path) {
    S().temporaryCachePath = std::move(path);
}

int Application::targetFrameRate() {
    return S().targetFrameRate;
}
// Stored as given, without a range check.
void Application::SetTargetFrameRate(int fps) {
    S().targetFrameRate = fps;
}

NetworkReachability Application::internetReachability() {
    return S().reachability;
}
void Application::SetInternetReachability(NetworkReachability r) {
    S().reachability = r;
}

// The exit code is stored before the request, so code run by the request can already read it.
// Without a current engine only the code is recorded, and a later call overwrites it.
void Application::Quit(int exitCode) {
    S().exitCode = exitCode;
    if (Engine::Current()) Engine::Current()->RequestQuit();
}
int Application::exitCode() {
    return S().exitCode;
}
bool Application::isPaused() {
    return S().paused;
}
// Only sets the flag; no listener is told.
void Application::SetPaused(bool paused) {
    S().paused = paused;
}

// Both kinds of listener draw ids from one counter, so an id is unique across them and
// RemoveListener needs no kind. The id is used first and incremented on return.
int Application::AddQuittingListener(std::function<void()> listener) {
    S().listeners.push_back({S().nextId, true, std::move(listener)});
    return S().nextId++;
}
int Application::AddLowMemoryListener(std::function<void()> listener) {
    S().listeners.push_back({S().nextId, false, std::move(listener)});
    return S().nextId++;
}
void Application::RemoveListener(int id) {
    std::erase_if(S().listeners, [id](const State::Listener& l) { return l.id == id; });
}
void Application::RaiseQuitting() {
    Raise(true);
}
void Application::RaiseLowMemory() {
    Raise(false);
}

// Drops all listeners and restarts the ids at 1. Ids from before must not be passed to
// RemoveListener afterwards, as they could match a new listener.
void Application::Reset() {
    S() = State();
}

int Screen::width() {
    return S().screenWidth;
}
int Screen::height() {
    return S().screenHeight;
}
// The two values are stored unchecked, and no listener is called about the change.
void Screen::SetResolution(int width, int height) {
    S().screenWidth = width;
    S().screenHeight = height;
}
int Screen::sleepTimeout() {
    return S().sleepTimeout;
}
void Screen::SetSleepTimeout(int timeout) {
    S().sleepTimeout = timeout;
}

bool Input::multiTouchEnabled() {
    return S().multiTouch;
}
void Input::SetMultiTouchEnabled(bool enabled) {
    S().multiTouch = enabled;
}
// The count only grows until Reset, so comparing two readings tells whether a press was recorded
// in between.
void Input::RecordPress() {
    ++S().presses;
}
uint64_t Input::pressCount() {
    return S().presses;
}

}  // namespace engine
