#pragma once
// Checks at pack time of what the game would refuse only at run time: JSON files parse (a fault names
// its line and column), UI package descriptions parse and their textures exist, Lua sources compile, and
// the component types of the first scene, the scenes and the node templates are the host's, and battle
// records read with unique ids and lists of equal length.
#include <string>

#include "build_rules.h"
#include "content_scan.h"

namespace pack {

// False with `error` naming the file (and for Lua its line) and the fault.
bool CheckContent(const BuildRules& rules, const std::string& contentFolder, const Assignment& assignment,
                  std::string& error);

}  // namespace pack
