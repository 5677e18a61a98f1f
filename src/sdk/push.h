#pragma once
// Local push notifications. Its construction makes no native call.
namespace Kvo {

class Push {};

}  // namespace Kvo
