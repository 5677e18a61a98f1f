#pragma once
// The SDK bridge's classes for the scripts: Kvo.SDKCenter with its area objects and their callback
// properties, Kvo.Error with the tables Kvo.ErrorDomain and Kvo.ErrorHttpCode, and Kvo.FileUtils.
namespace lua {
class State;
}

namespace Kvo {

// Binds the classes in `state`. Main thread only.
void RegisterSdkBindings(lua::State& state);

}  // namespace Kvo
