#pragma once
// UtilityHelper: the error-log call of the recyclable containers.
#include <string_view>

namespace VODAdiv {

class UtilityHelper {
  public:
    // Writes `msg` to the engine log at error level. Any thread.
    static void LogError(std::string_view msg);
};

}  // namespace VODAdiv
