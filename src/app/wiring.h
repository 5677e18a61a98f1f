#pragma once

namespace app {

// Registers every component type that scenes may name, from every subsystem.
void RegisterAllComponents();

}  // namespace app
