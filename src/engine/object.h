#pragma once
// Engine objects and weak handles.
//
// Nodes and components are owned by the engine. Code that keeps one holds a Handle<T>: a handle shares a
// tiny lifetime block with the object, and the object clears it when it is destroyed, so a handle to a
// destroyed object reads as empty (`if (!h)`) instead of dangling.
#include <memory>

namespace engine {

class Object {
  public:
    Object() : m_life(std::make_shared<Lifetime>(Lifetime{this})) {}
    virtual ~Object() { m_life->object = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // True once the object was destroyed; its handles read as empty.
    bool IsDestroyed() const { return m_life->object == nullptr; }

    struct Lifetime {
        Object* object;
    };

  protected:
    friend class Engine;
    // Makes every handle read as empty; called as the last step of destruction.
    void ClearHandles() { m_life->object = nullptr; }
    bool m_destroying = false;  // destruction has begun (guards re-entrant destroys from OnDestroy)

  private:
    template <class T>
    friend class Handle;
    std::shared_ptr<Lifetime> m_life;
};

template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : m_life(object ? static_cast<const Object*>(object)->m_life : nullptr) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : m_life(other.m_life) {}

    T* Get() const { return m_life && m_life->object ? static_cast<T*>(m_life->object) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { m_life.reset(); }

    template <class U>
    bool operator==(const Handle<U>& other) const {
        return m_life == other.m_life;
    }

  private:
    template <class U>
    friend class Handle;
    std::shared_ptr<Object::Lifetime> m_life;
};

}  // namespace engine
