/*
 * Answers the scripts' device questions without the native library: the engine's reachability
 * state decides the network checks, and HostFacts supplies the rest.
 */
#include "sdk/device_util.h"

#include "engine/application.h"
#include "engine/engine_log.h"
#include "sdk/host_facts.h"

namespace host {

using engine::Application;
using engine::NetworkReachability;
using Kvo::HostFacts;

bool DeviceUtil::NetAvailable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}
std::string DeviceUtil::GetSystemLanguage() {
    return HostFacts::SystemLanguage();
}
std::string DeviceUtil::UUID() {
    return HostFacts::InstallId();
}
std::string DeviceUtil::DeviceModel() {
    return HostFacts::DeviceModel();
}
std::string DeviceUtil::SystemVersion() {
    return HostFacts::OperatingSystem();
}
// Stricter than NetAvailable, which accepts every state but NotReachable: only local-area
// reachability gives true here.
bool DeviceUtil::IsWifi() {
    return Application::internetReachability() == NetworkReachability::ReachableViaLocalAreaNetwork;
}
std::string DeviceUtil::IpAddress() {
    return HostFacts::LastIPv4Address();
}

// Each pass overwrites the result, so with three interfaces the third one's address is returned,
// even if it is empty and an earlier one was not. Without interfaces the result is "".
std::string DeviceUtil::MacAddress() {
    std::string address;
    for (const Kvo::NetworkInterface& nic : HostFacts::NetworkInterfaces()) {
        engine::EngineLog::Log("Name = " + nic.name + ", Des =" + nic.name + ", Type = " + nic.typeName);
        address = nic.physicalAddress;
    }
    return address;
}

}  // namespace host
