#pragma once
// PoolInfo: a plain description of a pool of scene objects, for the scripts and tools.
#include <cstdint>
#include <string>

namespace host {

struct PoolInfo {
    std::string poolName;
    std::string prefab;  // asset path of the template
    int32_t size = 0;
    bool fixedSize = false;
};

}  // namespace host
