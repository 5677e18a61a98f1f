#pragma once
// The SDK bridge's classes for the scripts: Kvo.SDKCenter with its area objects (account, purchase,
// device, analytics with Kvo.GAOtherInfo and Kvo.GALoginType, local pushes; share, crash reports and
// voice as handed out), DeviceUtil and DeviceType, the game clock (AlarmClockItem, AlarmClockManager),
// Kvo.Error with the tables Kvo.ErrorDomain and Kvo.ErrorHttpCode, and Kvo.FileUtils.
namespace lua {
class State;
}

namespace Kvo {

// Binds the classes in `state`. Main thread only.
void RegisterSdkBindings(lua::State& state);

}  // namespace Kvo
