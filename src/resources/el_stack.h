#pragma once
// ELStack<T>: a stack of reusable objects that makes new ones on demand, by a creation function of the
// stack's key or by default construction.
//
// Return of null is ignored; returning an object that is on the stack already is refused with
// "ELStack: object returned twice to " + key logged, so it is never handed out twice. Not synchronised.
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "resources/recyclable_interfaces.h"
#include "resources/utility_helper.h"

namespace host {

template <class T>
requires std::derived_from<T, VODAdiv::IELPoolObject> && std::default_initializable<T>
class ELStack {
  public:
    using CreateFunction = std::function<std::shared_ptr<T>(const std::string&)>;

    ELStack(int capacity, std::string key, CreateFunction createFunction = nullptr)
        : key(std::move(key)), createFunction(std::move(createFunction)) {
        for (int i = 0; i < capacity; ++i) Push(Create());
    }

    std::shared_ptr<T> Create() const { return createFunction ? createFunction(key) : std::make_shared<T>(); }

    // The top of the stack, or a new object when it is empty. PoolObjActive is left as it is.
    std::shared_ptr<T> Get() {
        if (pool.empty()) return Create();
        std::shared_ptr<T> obj = std::move(pool.back());
        pool.pop_back();
        m_onStack.erase(obj.get());
        return obj;
    }

    // Marks `obj` unused and pushes it; false when it is null or on the stack already.
    bool Return(std::shared_ptr<T> obj) {
        if (!obj) return false;
        if (m_onStack.contains(obj.get())) {
            VODAdiv::UtilityHelper::LogError("ELStack: object returned twice to " + key);
            return false;
        }
        obj->SetPoolObjActive(false);
        Push(std::move(obj));
        return true;
    }

    int Count() const { return static_cast<int>(pool.size()); }
    void Clear() {
        pool.clear();
        m_onStack.clear();
    }

    std::string key;
    CreateFunction createFunction;

  private:
    void Push(std::shared_ptr<T> obj) {
        if (!obj) return;  // a creation function that made nothing
        m_onStack.insert(obj.get());
        pool.push_back(std::move(obj));
    }

    std::vector<std::shared_ptr<T>> pool;
    std::unordered_set<const T*> m_onStack;
};

}  // namespace host
