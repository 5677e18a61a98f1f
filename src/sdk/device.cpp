/*
 * Answers device queries from two sources. HostFacts supplies the machine's own facts, such as
 * model, address and memory, while the remaining getters call their native entry point anew on
 * every request. Nothing is cached in this class, and text results pass through TakeNativeText
 * before they reach the caller.
 */
#include "sdk/device.h"

#include "sdk/host_facts.h"

namespace Kvo {

std::string Device::GetDeviceModel() const {
    return HostFacts::DeviceModel();
}
std::string Device::GetIP() const {
    return HostFacts::LastIPv4Address();
}
bool Device::HasNotchInScreen() {
    return CDeviceHasNotchInScreen.Call() != 0;
}
int Device::GetNotchWidth() {
    return CDeviceGetNotchWidth.Call();
}
int Device::GetNotchHeight() {
    return CDeviceGetNotchHeight.Call();
}
std::string Device::GetUdid() const {
    return HostFacts::InstallId();
}
int Device::GetDeviceRam() const {
    return HostFacts::SystemMemoryMegabytes();
}
std::string Device::GetDeviceSystem() const {
    return HostFacts::OperatingSystem();
}
NativeText Device::GetAppVersion() {
    return TakeNativeText(CDeviceGetAppVersion.Call());
}
NativeText Device::GetAppBuild() {
    return TakeNativeText(CDeviceGetAppBuild.Call());
}
NativeText Device::GetObbPath() {
    return TakeNativeText(CDeviceGetObbPath.Call());
}
NativeText Device::GetAndroidId() {
    return TakeNativeText(CDeviceGetAndroidId.Call());
}

}  // namespace Kvo
