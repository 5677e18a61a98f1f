#pragma once
// CounterMap<M, T>: a singleton (M derives from it) that numbers the items it makes, from 1. Derived
// maps store the items they keep in `dic`. Not synchronised.
//
//   class HeroMap : public CounterMap<HeroMap, Hero> { ... Init, Desc ... };
//   auto hero = HeroMap::Instance().Create();  // hero->ID == 1
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>

#include "resources/recyclable_interfaces.h"

namespace host {

template <class M, class T>
class CounterMap {
  public:
    virtual ~CounterMap() = default;

    // Made and initialised with an empty argument list on first use.
    static M& Instance() {
        static_assert(std::derived_from<M, VODAdiv::IGameBase> && std::default_initializable<M>);
        if (!instance) {
            instance = std::make_unique<M>();
            instance->Init({});
        }
        return *instance;
    }

    // A new item with the next id; not stored.
    std::shared_ptr<T> Create() {
        static_assert(std::derived_from<T, VODAdiv::CountableInstance> && std::default_initializable<T>);
        auto item = std::make_shared<T>();
        item->ID = ++count;
        return item;
    }

    // The stored item of `id`, or null.
    std::shared_ptr<T> Get(int32_t id) const {
        const auto it = dic.find(id);
        return it == dic.end() ? nullptr : it->second;
    }

  protected:
    static inline std::unique_ptr<M> instance;
    int32_t count = 0;
    std::map<int32_t, std::shared_ptr<T>> dic;
};

}  // namespace host
