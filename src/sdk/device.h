#pragma once
// Device and application facts: the machine's own (model, install id, memory, system, addresses) and the
// native library's (notch, application version and build, expansion file, Android id). Its construction
// makes no native call. The forwards throw EntryPointNotFound when their entry point is missing.
#include <string>

#include "kvocore.h"
#include "sdk/native_entry.h"
#include "sdk/native_text.h"

namespace Kvo {

enum class DeviceType {
    None = 0,
    iPhone = 1,
    iPad = 2,
    iTouch = 3,
    Mac = 4,
    Android = 5,
    Windows = 6,
    AndroidTV = 7,
    WP = 8
};

class Device {
  public:
    // Android on every device: the content is built for it.
    DeviceType GetDeviceType() const { return DeviceType::Android; }
    std::string GetDeviceModel() const;
    std::string GetIP() const;
    // Any non-zero native value counts as a notch.
    bool HasNotchInScreen();
    int GetNotchWidth();
    int GetNotchHeight();
    // A stable id of this installation (main thread: it lives in the stored settings).
    std::string GetUdid() const;
    // Megabytes of system memory.
    int GetDeviceRam() const;
    std::string GetDeviceSystem() const;
    NativeText GetAppVersion();
    NativeText GetAppBuild();
    // The expansion file's path as the library reports it.
    NativeText GetObbPath();
    NativeText GetAndroidId();
    static bool IsAndroid64bit() { return sizeof(void*) == 8; }

  private:
    GAMEHOST_NATIVE_ENTRY(CDeviceHasNotchInScreen)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetNotchWidth)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetNotchHeight)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetAppVersion)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetAppBuild)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetObbPath)
    GAMEHOST_NATIVE_ENTRY(CDeviceGetAndroidId)
};

}  // namespace Kvo
