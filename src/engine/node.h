#pragma once
// A named scene node: active flag, layer, transform (local position, rotation, scale; parent and children)
// and components. Nodes are owned by the engine (roots) or by their parent.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;

class Node : public Object {
  public:
    ~Node() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    Engine& engine() const { return *m_engine; }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    // Transform relative to the parent: translation, then rotation (Euler angles in degrees, applied
    // about Z, then X, then Y), then scale. The world transform composes the parents' transforms.
    // The world matrices are cached: a node recomputes its matrix only when its local values, its
    // parent or its parent's matrix changed since the last computation, so writing these fields
    // directly is enough to invalidate it.
    int layer = 0;
    // One of the application's tags (see Tags); "Untagged" by default.
    std::string tag = "Untagged";
    bool CompareTag(std::string_view t) const { return tag == t; }
    Vector3 localPosition;
    Vector3 localEulerAngles;
    Vector3 localScale = Vector3::One();

    glm::quat localRotation() const;
    void SetLocalRotation(const glm::quat& rotation);
    // Maps this node's local space to world space (all parents' positions, rotations and scales).
    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    // World position and rotation; the setters change the local values so that the world ones result.
    // Under a parent whose scale has a zero component the world position cannot be set and stays.
    Vector3 position() const;
    void SetPosition(const Vector3& position);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& rotation);
    // World rotation as Euler angles in degrees (the order of localEulerAngles).
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& degrees);
    // World scale as the product of the scales up the chain (exact without rotated non-uniform scales).
    Vector3 lossyScale() const;
    // The node's axes in world space, unit length: +z, +y and +x turned by the world rotation.
    Vector3 forward() const;
    Vector3 up() const;
    Vector3 right() const;
    // Points between this node's local space and world space (scale included), and directions (rotation
    // only). InverseTransformPoint of a node with a zero scale component returns the point unchanged.
    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    // Brings the cached world matrices of this subtree up to date, top down, and returns how many it
    // had to recompute (untouched subtrees cost a comparison per node, no matrix product).
    size_t UpdateWorldMatrixTree() const;

    Node* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }
    // Moves this node under `parent` (nullptr: to the scene root), keeping its local values.
    void SetParent(Node* parent);
    // With `worldPositionStays`, keeps its world position, rotation and scale instead (the local values
    // change); without, the same as SetParent(parent).
    void SetParent(Node* parent, bool worldPositionStays);
    // Finds a descendant by a "/"-separated path of child names.
    Node* Find(std::string_view path) const;

    // Adds a component and runs its Awake (and OnEnable when active) before returning.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component), true);
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (T* t = GetComponent<T>()) return t;
        for (const auto& child : m_children)
            if (T* t = child->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Attaches a component made elsewhere (the component registry). With `awake` false the caller runs
    // AwakeTree later, after setting fields, the way a scene load does.
    Component* Attach(std::unique_ptr<Component> component, bool awake);
    // Runs Awake, then OnEnable, of the components of this tree that were attached without awake.
    void AwakeTree();

    // Scene this node belongs to; -1 marks nodes that survive scene loads.
    int sceneHandle() const { return m_scene; }

  private:
    friend class Engine;
    // The world matrix and rotation with what they were computed from. Versions come from one
    // process-wide counter, so a version names one computation of one node and never repeats.
    // What the freshness check reads comes first, within one cache line.
    struct WorldCache {
        uint64_t version = 0;  // 0: never computed
        uint64_t parentVersion = 0;
        const Node* parent = nullptr;
        Vector3 position, eulerAngles, scale;
        glm::mat4 matrix{1};
        glm::quat rotation{1, 0, 0, 0};
    };
    Node(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {}
    const WorldCache& World() const;
    bool WorldIsFresh(const WorldCache* parent) const;
    void ComputeWorld(const WorldCache* parent) const;
    size_t UpdateWorldTree(const WorldCache* parent) const;
    void UpdateHierarchyActive(bool parentActive);
    void SetSceneRecursive(int scene);
    // Runs Awake behind the frame's exception boundary; a component whose Awake throws stays disabled.
    static void RunAwake(Component* c);

    Engine* m_engine;
    std::string m_name;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    Node* m_parent = nullptr;
    int m_scene = 0;
    std::vector<std::unique_ptr<Node>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    mutable WorldCache m_world;
};

// The first active node with this tag, searching the scene depth-first; null when none.
Node* FindNodeWithTag(const Engine& engine, std::string_view tag);

// Brings the world matrices of the whole scene up to date; returns how many were recomputed.
size_t UpdateWorldMatrices(const Engine& engine);

}  // namespace engine
