/*
 * Posts events whose ids belong to no SDK area and checks that they are logged on arrival and
 * dropped on dispatch. The log is the only witness: the Post lines are collected before the engine
 * steps, and the step then adds one "Operate()" line per event but no "Operate->" line.
 */
#include "sdk/sdk_sync_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "sdk/runloop.h"
#include "support/log_capture.h"

namespace {

using Kvo::SDKSyncEvent;

TEST(SDKSyncEvent, IdsOutsideTheAreasAreLoggedOnArrivalAndIgnoredOnDispatch) {
    testing_support::LogCapture log;
    engine::Engine engine;
    host::Runloop::Instance();
    const int ids[] = {0, 9, 17, 19, 22, 29, 39, 1000, -1};
    for (int id : ids) SDKSyncEvent::Post(nullptr, 5, id);
    std::vector<std::string> posted;
    for (const auto& line : log.lines()) posted.push_back(line.message);
    for (int id : ids) {
        std::string expected = "===-KVO.SDKSyncEvent Post logoutFrom = 5 eventType = " + std::to_string(id);
        EXPECT_NE(std::find(posted.begin(), posted.end(), expected), posted.end()) << expected;
    }

    engine.Step(0.016);
    EXPECT_EQ(log.Count("===-KVO.SDKSyncEvent Operate()"), static_cast<int>(std::size(ids)));
    EXPECT_FALSE(log.Has("Operate->"));
    EXPECT_EQ(log.Errors(), 0);  // the SDK centre was not even asked for
}

}  // namespace
