#pragma once
// The application: platform, folders, frame rate, quit, pause and low-memory notifications, internet
// reachability, screen and input switches. Process-wide settings of the host; tests set them directly.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, WebGLPlayer, Editor };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Parses "android", "ios", "windows", "webgl", "editor" (any case); false for anything else.
bool ParsePlatform(const std::string& name, RuntimePlatform& out);
const char* PlatformName(RuntimePlatform platform);

class Application {
  public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isEditor() { return platform() == RuntimePlatform::Editor; }

    // Folders. dataPath is the installed package (a folder or a zip file); streamingAssetsPath its assets.
    static const std::string& dataPath();
    static const std::string& streamingAssetsPath();
    static const std::string& persistentDataPath();
    static const std::string& temporaryCachePath();
    static void SetDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    static void SetPersistentDataPath(std::string path);
    static void SetTemporaryCachePath(std::string path);

    // Frames per second of the real-time loop; 60 until the game sets its own.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Asks the running engine to quit at the end of the frame.
    static void Quit(int exitCode = 0);
    static int exitCode();
    static bool isPaused();

    // Callbacks raised by the engine: quitting (after OnApplicationQuit), low memory. Return an id.
    static int AddQuittingListener(std::function<void()> listener);
    static int AddLowMemoryListener(std::function<void()> listener);
    static void RemoveListener(int id);

    // Restores every setting to its default (tests).
    static void Reset();

  private:
    friend class Engine;
    static void SetPaused(bool paused);
    static void RaiseQuitting();
    static void RaiseLowMemory();
};

class Screen {
  public:
    static constexpr int kNeverSleep = -1;
    static int width();
    static int height();
    static void SetResolution(int width, int height);
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);
};

class Input {
  public:
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    // Presses of the player (touches and mouse clicks), counted since start-up by whoever delivers them
    // (the window); a wait for the next touch compares counts.
    static void RecordPress();
    static uint64_t pressCount();
};

}  // namespace engine
