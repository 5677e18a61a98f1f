// Device entry points: screen notch and application facts from the sandbox configuration.

#include "kvocore.h"
#include "sandbox.h"

namespace {

using kvocore::QueryUnlessRefused;
using kvocore::Sandbox;
using Device = kvocore::SandboxConfig::Device;

int Number(const char* entryPoint, int Device::*field) {
    Sandbox& sb = Sandbox::Get();
    return sb.Refuses(entryPoint) ? 0 : sb.config.device.*field;
}

char* Text(const char* entryPoint, std::string Device::*field) {
    return QueryUnlessRefused(entryPoint, [field](Sandbox& sb) { return sb.config.device.*field; });
}

}  // namespace

extern "C" {

int CDeviceHasNotchInScreen(void) {
    return Number(__func__, &Device::hasNotch);
}
int CDeviceGetNotchWidth(void) {
    return Number(__func__, &Device::notchWidth);
}
int CDeviceGetNotchHeight(void) {
    return Number(__func__, &Device::notchHeight);
}
char* CDeviceGetAppVersion(void) {
    return Text(__func__, &Device::appVersion);
}
char* CDeviceGetAppBuild(void) {
    return Text(__func__, &Device::appBuild);
}
char* CDeviceGetObbPath(void) {
    return Text(__func__, &Device::obbPath);
}
char* CDeviceGetAndroidId(void) {
    return Text(__func__, &Device::androidId);
}

}  // extern "C"
