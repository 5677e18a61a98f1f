#pragma once
// The registry of named object pools ("ObjectPoolManager").
#include "engine/component.h"

namespace host {

class ObjectPoolManager : public engine::Component {};

}  // namespace host
