/*
 * Reads facts from /sys, /proc, the C library and the environment, with a fallback such as
 * "Linux", "Unknown", 0 or an empty text when a source gives nothing. InstallId alone writes: it
 * stores the id it makes, so later calls return the same one. NetworkInterfaces combines FirstLine
 * and TypeName for each entry.
 */
#include "sdk/host_facts.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "engine/stored_settings.h"

namespace Kvo {
namespace fs = std::filesystem;
namespace {

// A file that cannot be opened leaves the line empty, so callers see a missing file and a blank
// one alike. Trailing spaces and carriage returns are cut: "Model X  " gives "Model X".
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Four draws of eight hex digits each give 32 characters.
std::string RandomId() {
    std::random_device device;
    std::ostringstream id;
    for (int i = 0; i < 4; ++i) {
        id << std::hex;
        // The width applies to one output only, so it is set in every round. With the zero fill,
        // 0xab is written as "000000ab"; without it the id would vary in length.
        id.width(8);
        id.fill('0');
        id << device();
    }
    return id.str();
}

std::string TypeName(const std::string& interfaceName, const std::string& arpType) {
    // Tested first, because a wireless interface also reports type 1 and would otherwise come out
    // as "Ethernet".
    if (fs::exists(fs::path("/sys/class/net") / interfaceName / "wireless")) return "Wireless80211";
    if (arpType == "1") return "Ethernet";
    if (arpType == "772") return "Loopback";
    return "Unknown";
}

}  // namespace

std::string HostFacts::DeviceModel() {
    const std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    return product.empty() ? "Linux" : product;
}

std::string HostFacts::InstallId() {
    std::string id = engine::StoredSettings::GetString(kInstallIdKey);
    // An empty text means that no id has been stored yet.
    if (!id.empty()) return id;
    id = RandomId();
    engine::StoredSettings::SetString(kInstallIdKey, id);
    // Saved at once, so the id does not depend on a later save to last beyond this run.
    engine::StoredSettings::Save();
    return id;
}

int HostFacts::SystemMemoryMegabytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    std::string unit;
    // Reads triples such as "MemTotal: 16384000 kB", which gives 16384000 / 1024 = 16000. MemTotal
    // stands at the head of the file, so the loop ends before the lines that have no unit.
    while (in >> key >> kilobytes >> unit) {
        if (key == "MemTotal:") return static_cast<int>(kilobytes / 1024);
    }
    return 0;
}

std::string HostFacts::OperatingSystem() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::string HostFacts::SystemLanguage() {
    static const std::map<std::string, std::string> kLanguages = {
        {"ar", "Arabic"},    {"cs", "Czech"},     {"da", "Danish"},     {"de", "German"},
        {"el", "Greek"},     {"en", "English"},   {"es", "Spanish"},    {"fi", "Finnish"},
        {"fr", "French"},    {"he", "Hebrew"},    {"hu", "Hungarian"},  {"id", "Indonesian"},
        {"it", "Italian"},   {"ja", "Japanese"},  {"ko", "Korean"},     {"nl", "Dutch"},
        {"no", "Norwegian"}, {"nb", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"},
        {"ro", "Romanian"},  {"ru", "Russian"},   {"sv", "Swedish"},    {"th", "Thai"},
        {"tr", "Turkish"},   {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"},
    };
    std::string locale;
    // The first non-empty variable decides, even if the table lacks its language: LC_ALL=C gives
    // "Unknown" although LANG is de_DE.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // "zh_CN.UTF-8" is cut to "zh". Without a separator the whole text is kept, and an empty
    // locale finds no entry.
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    auto it = kLanguages.find(language);
    return it == kLanguages.end() ? "Unknown" : it->second;
}

std::string HostFacts::LastIPv4Address() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string last;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so that test has to come before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // Each hit overwrites the one before, so the order of the list decides; loopback is not
        // skipped.
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) last = text;
    }
    freeifaddrs(list);
    return last;
}

std::vector<NetworkInterface> HostFacts::NetworkInterfaces() {
    std::vector<NetworkInterface> interfaces;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator("/sys/class/net", error)) {
        NetworkInterface nic;
        nic.name = entry.path().filename().string();
        nic.typeName = TypeName(nic.name, FirstLine(entry.path() / "type"));
        std::string address = FirstLine(entry.path() / "address");
        address.erase(std::remove(address.begin(), address.end(), ':'), address.end());
        std::transform(address.begin(), address.end(), address.begin(), ::toupper);
        // Colons are gone and letters are capitals by now ("0a:ff" becomes "0AFF"), so an address
        // of zeros is compared as twelve digits and counts as none.
        nic.physicalAddress = address == "000000000000" ? "" : address;
        interfaces.push_back(std::move(nic));
    }
    // Directory iteration has no fixed order, so sorting keeps the result stable between calls.
    std::sort(interfaces.begin(), interfaces.end(),
              [](const NetworkInterface& a, const NetworkInterface& b) { return a.name < b.name; });
    return interfaces;
}

}  // namespace Kvo
