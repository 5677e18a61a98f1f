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
    kvocore::Trace(__func__);
    return Number(__func__, &Device::hasNotch);
}
int CDeviceGetNotchWidth(void) {
    kvocore::Trace(__func__);
    return Number(__func__, &Device::notchWidth);
}
int CDeviceGetNotchHeight(void) {
    kvocore::Trace(__func__);
    return Number(__func__, &Device::notchHeight);
}
char* CDeviceGetAppVersion(void) {
    kvocore::Trace(__func__);
    return Text(__func__, &Device::appVersion);
}
char* CDeviceGetAppBuild(void) {
    kvocore::Trace(__func__);
    return Text(__func__, &Device::appBuild);
}
char* CDeviceGetObbPath(void) {
    kvocore::Trace(__func__);
    return Text(__func__, &Device::obbPath);
}
char* CDeviceGetAndroidId(void) {
    kvocore::Trace(__func__);
    return Text(__func__, &Device::androidId);
}

}  // extern "C"
