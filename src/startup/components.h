#pragma once

namespace host {

// Registers the start-up components that scenes name ("Main", "GameManager") with the component registry.
void RegisterStartupComponents();

}  // namespace host
