#pragma once
// Facts about the machine the host runs on, for the device area on Linux: the model from the firmware
// tables, a stable install id kept in the stored settings, memory, the system text, the language of the
// locale, and the network interfaces.
#include <string>
#include <vector>

namespace Kvo {

struct NetworkInterface {
    std::string name;
    std::string typeName;         // "Ethernet", "Loopback", "Wireless80211" or "Unknown"
    std::string physicalAddress;  // hex digits without separators, "" when there is none
};

class HostFacts {
  public:
    // The stored-settings key of the install id.
    static constexpr const char* kInstallIdKey = "Kvo.Device.installId";

    // The product name of the firmware tables, else "Linux".
    static std::string DeviceModel();
    // A random id made at the first call and kept in the stored settings (main thread).
    static std::string InstallId();
    // Total memory in megabytes from /proc/meminfo; 0 when unreadable.
    static int SystemMemoryMegabytes();
    // The kernel's name and release, as "Linux 6.1.0-18-amd64".
    static std::string OperatingSystem();
    // The language of the locale (LC_ALL, LC_MESSAGES, LANG) as a language name ("English", "Chinese",
    // ...), "Unknown" for the C locale or a language not in the table.
    static std::string SystemLanguage();
    // The last IPv4 address of the last interface that has one, "" when there is none.
    static std::string LastIPv4Address();
    // Every network interface, in name order.
    static std::vector<NetworkInterface> NetworkInterfaces();
};

}  // namespace Kvo
