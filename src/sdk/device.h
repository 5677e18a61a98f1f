#pragma once
// Device and application facts. Its construction makes no native call.
namespace Kvo {

class Device {};

}  // namespace Kvo
