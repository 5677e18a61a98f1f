#pragma once
// Analytics events as key/value pairs. Its construction makes no native call.
namespace Kvo {

class GameAnalysis {};

}  // namespace Kvo
