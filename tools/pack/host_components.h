#pragma once
// The component types the host registers (src/*/components.cpp and the other Register calls), known to
// gamehost-pack without linking the subsystems. tests/pack compares this list with the registry of the
// host itself, so a component added to the host without being added here fails the tests.
#include <array>
#include <string_view>

namespace pack {

inline constexpr std::array<std::string_view, 17> kHostComponents = {
    "BattleCameraManager", "BattlefieldEnter",
    "BeizerLine",          "DownloadView",
    "DungeonEnter",        "EditorCopyMapConfig",
    "GameManager",         "Main",
    "MainUIEnter",         "MyTileMap",
    "NodeBehavior",        "QLog",
    "SkillEditorView",     "Startup",
    "UVChainLightning",    "Updater",
    "clientZivuApp",
};

}  // namespace pack
