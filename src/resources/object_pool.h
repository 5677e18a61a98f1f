#pragma once
// ObjectPool<T>: a stack of caller-made elements handed out and taken back; it never makes elements
// itself and does not own them (the caller keeps every element alive while it is pooled).
//
// Get on an empty pool returns null. Release of null is ignored; releasing an element that is already
// idle is refused with "Internal error. Trying to destroy object that is already released to pool."
// logged, so one element is never handed to two users. Not synchronised; main thread in this system.
#include <functional>
#include <unordered_set>
#include <vector>

#include "resources/utility_helper.h"

namespace LuaFramework {

class ObjectPoolBase {
  public:
    virtual ~ObjectPoolBase() = default;
};

template <class T>
class ObjectPool : public ObjectPoolBase {
  public:
    using Action = std::function<void(T*)>;

    ObjectPool(Action actionOnGet, Action actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    // The most recently released element, or null when the pool is empty.
    T* Get() {
        if (m_Stack.empty()) return nullptr;
        T* element = m_Stack.back();
        m_Stack.pop_back();
        m_idle.erase(element);
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // False when `element` is null or idle already (logged).
    bool Release(T* element) {
        if (!element) return false;
        if (m_idle.contains(element)) {
            VODAdiv::UtilityHelper::LogError(
                "Internal error. Trying to destroy object that is already released to pool.");
            return false;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push_back(element);
        m_idle.insert(element);
        return true;
    }

    int countInactive() const { return static_cast<int>(m_Stack.size()); }

  private:
    std::vector<T*> m_Stack;
    std::unordered_set<const T*> m_idle;  // the elements on m_Stack, for the double-release check
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
};

}  // namespace LuaFramework
