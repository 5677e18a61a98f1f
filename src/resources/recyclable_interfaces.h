#pragma once
// The small interfaces through which item types plug into the recyclable containers, and the numbered
// item of CounterMap.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

namespace VODAdiv {

// An object kept on an ELStack: whether it is in use.
class IELPoolObject {
  public:
    virtual ~IELPoolObject() = default;
    virtual bool PoolObjActive() const = 0;
    virtual void SetPoolObjActive(bool active) = 0;
};

// An object that a SingletonDyncRecyclableList resets for reuse.
class IRecyclable {
  public:
    virtual ~IRecyclable() = default;
    virtual void Recycle() = 0;
};

// Initialisation of a CounterMap singleton.
class IGameBase {
  public:
    virtual ~IGameBase() = default;
    virtual void Init(const std::vector<std::any>& args) = 0;
    virtual std::string Desc() const = 0;
};

// An item numbered by CounterMap::Create.
class CountableInstance {
  public:
    virtual ~CountableInstance() = default;
    int32_t ID = 0;
};

}  // namespace VODAdiv
