#pragma once
// Device facts for the scripts that need no native library: network state from the engine, the machine's
// own facts otherwise.
#include <string>

namespace host {

class DeviceUtil {
  public:
    static bool NetAvailable();
    static std::string GetSystemLanguage();
    static std::string UUID();
    static std::string DeviceModel();
    static std::string SystemVersion();
    static bool IsWifi();
    static std::string DeviceType() { return "Android"; }
    static std::string IpAddress();
    // The last interface's hardware address. Each interface is logged by name and type; hardware
    // addresses identify the device and are never logged.
    static std::string MacAddress();
};

}  // namespace host
