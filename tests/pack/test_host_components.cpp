// gamehost-pack's list of the host's component types is the host's own: the registry after the host has
// registered every component.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "engine/component_registry.h"
#include "host_components.h"

TEST(HostComponents, AreTheTypesTheHostRegisters) {
    app::RegisterAllComponents();
    const std::vector<std::string> listed(pack::kHostComponents.begin(), pack::kHostComponents.end());
    EXPECT_EQ(engine::ComponentRegistry::Names(), listed) << "update tools/pack/host_components.h";
}
