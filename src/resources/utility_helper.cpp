/*
 * Forwards the containers' error messages to the engine's error log.
 */
#include "resources/utility_helper.h"

#include "engine/engine_log.h"

namespace VODAdiv {

void UtilityHelper::LogError(std::string_view msg) {
    engine::EngineLog::Error(msg);
}

}  // namespace VODAdiv
