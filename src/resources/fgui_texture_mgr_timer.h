#pragma once
// FguiTextureMgrTimer: runs the UI texture manager's release pass every 10 seconds while textures remain.
// It lives on a scene object "FguiTextureMgrTimer" that does not survive a scene change; the manager makes
// it again when it needs it.
#include <optional>

#include "engine/component.h"
#include "engine/routine.h"

namespace ResManager {

class FguiTextureMgrTimer : public engine::Component {
  public:
    static constexpr double kCheckSeconds = 10;

    // Starts the periodic check unless one is running.
    void StartCheckUnusedTexture();
    bool checking() const { return _checkRoutine.has_value(); }

  private:
    engine::Routine CheckUnusedTexture();

    std::optional<engine::RoutineId> _checkRoutine;
};

}  // namespace ResManager
