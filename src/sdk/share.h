#pragma once
// Social sharing. Its construction makes no native call.
namespace Kvo {

class Share {};

}  // namespace Kvo
