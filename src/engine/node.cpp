/*
 * Runs the scene tree: activation, cached world transforms, reparenting, lookup and component
 * wake-up. World queries go through World(), which refreshes the ancestors first and recomputes a
 * node only when its recorded inputs differ. Activation flows down through UpdateHierarchyActive,
 * and each component's m_wasActive pairs its OnEnable with its OnDisable. Hooks may change the
 * tree or destroy components, so the loops around them use indexes and handles.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "engine/engine.h"
#include "engine/hook_guard.h"

namespace engine {
namespace {

glm::vec3 ToGlm(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 FromGlm(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

// Euler angles (degrees) applied about Z, then X, then Y: q = qy * qx * qz.
glm::quat FromEuler(const Vector3& degrees) {
    const glm::vec3 r = glm::radians(ToGlm(degrees));
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// The inverse of FromEuler, from the rotation matrix R = Ry * Rx * Rz (glm stores columns: R[row][col]
// is m[col][row]). At x = ±90° only y + z is defined; z is taken as 0 there.
Vector3 ToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&m](int row, int col) { return m[col][row]; };
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    const float sinX = std::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinX), y = 0, z = 0;
    // Near x = ±90° cos x approaches 0 and both atan2 calls would read vanishing terms; the limit
    // is reached at about 89.7°.
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // With z = 0 the first column of R is (cos y, 0, -sin y), which gives y alone.
        y = std::atan2(-at(2, 0), at(0, 0));
    }
    return FromGlm(glm::degrees(glm::vec3(x, y, z)));
}

// Numbers each world-matrix computation; main thread only, like the nodes.
uint64_t g_worldVersion = 0;

// A zero divisor returns the dividend, so reparenting under a parent with a flat axis still yields
// a finite local scale.
float SafeDivide(float a, float b) {
    return b == 0 ? a : a / b;
}

// Runs OnEnable or OnDisable behind the frame's exception boundary.
void CallActivation(Component* c, bool enable) {
    // The hook may destroy its component, so the error site is built from the handle instead of
    // the raw pointer.
    Handle<Component> alive(c);
    const char* hook = enable ? "OnEnable" : "OnDisable";
    Guarded([c, enable] { enable ? c->OnEnable() : c->OnDisable(); },
            [&] { return HookSite(alive.Get(), hook); });
}

}  // namespace

Node::~Node() = default;

// The own flag is recorded even under an inactive parent; the hierarchy flag then stays false
// until the ancestors are active.
void Node::SetActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    UpdateHierarchyActive(m_parent ? m_parent->activeInHierarchy() : true);
}

void Node::UpdateHierarchyActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf;
    if (now != m_activeInHierarchy) {
        m_activeInHierarchy = now;
        // Indexed because a hook may attach a component, and the growing vector would invalidate
        // iterators.
        for (size_t i = 0; i < m_components.size(); ++i) {
            Component* c = m_components[i].get();
            // Components attached without awake are left for AwakeTree to enable.
            if (!c->m_awake || c->IsDestroyed()) continue;
            const bool runs = c->isActiveAndEnabled();
            Handle<Component> alive(c);
            // The flag changes before the hook runs, so a nested activation change does not
            // deliver the same hook twice.
            if (runs && !c->m_wasActive) {
                c->m_wasActive = true;
                CallActivation(c, true);
            } else if (!runs && c->m_wasActive) {
                c->m_wasActive = false;
                CallActivation(c, false);
            }
            if (alive) c->RefreshRunning();
        }
    }
    // Passes the member, not `now`: a hook above may have toggled this node again, and the
    // children must follow the latest state.
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->UpdateHierarchyActive(m_activeInHierarchy);
}

// ------------------------------------------------------------------------------------------ transform

glm::quat Node::localRotation() const {
    return FromEuler(localEulerAngles);
}

void Node::SetLocalRotation(const glm::quat& rotation) {
    localEulerAngles = ToEuler(rotation);
}

// Expects the parent's cache to be refreshed already. If the parent went from version 7 to 12, the
// 7 recorded here no longer matches and this node recomputes, so an ancestor's change travels down
// one level at a time.
bool Node::WorldIsFresh(const WorldCache* parent) const {
    const WorldCache& w = m_world;
    // Bitwise: a value written again unchanged stays fresh, and -0 against 0 merely recomputes.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    return w.version != 0 && w.parent == m_parent && w.parentVersion == (parent ? parent->version : 0) &&
           std::memcmp(&w.position, &localPosition, sizeof(Vector3)) == 0 &&
           std::memcmp(&w.eulerAngles, &localEulerAngles, sizeof(Vector3)) == 0 &&
           std::memcmp(&w.scale, &localScale, sizeof(Vector3)) == 0;
}

void Node::ComputeWorld(const WorldCache* parent) const {
    WorldCache& w = m_world;
    w.position = localPosition;
    w.eulerAngles = localEulerAngles;
    w.scale = localScale;
    const glm::quat local = FromEuler(localEulerAngles);
    glm::mat4 m = glm::mat4_cast(local);
    // Scaling the columns and then setting the translation gives T * R * S. Without rotation,
    // position x = 10 and scale 2 take a local x of 1 to 12.
    m[0] *= localScale.x;
    m[1] *= localScale.y;
    m[2] *= localScale.z;
    m[3] = glm::vec4(ToGlm(localPosition), 1);
    w.matrix = parent ? parent->matrix * m : m;
    // Composed apart from the matrix, so a zero or negative scale does not disturb the rotation.
    w.rotation = parent ? parent->rotation * local : local;
    w.parent = m_parent;
    w.parentVersion = parent ? parent->version : 0;
    // The new number makes the children's caches stale without visiting them.
    w.version = ++g_worldVersion;
}

// Climbs to the root on each call, so even a fresh query costs one check per ancestor. The
// returned reference is this node's own cache, which a later recomputation overwrites.
const Node::WorldCache& Node::World() const {
    const WorldCache* parent = m_parent ? &m_parent->World() : nullptr;
    if (!WorldIsFresh(parent)) ComputeWorld(parent);
    return m_world;
}

// The parent's cache is handed down, which spares each node the climb that World() makes. A node
// comes before its children because their check reads its new version.
size_t Node::UpdateWorldTree(const WorldCache* parent) const {
    size_t computed = 0;
    if (!WorldIsFresh(parent)) {
        ComputeWorld(parent);
        computed = 1;
    }
    for (const auto& child : m_children) computed += child->UpdateWorldTree(&m_world);
    return computed;
}

size_t Node::UpdateWorldMatrixTree() const {
    // Ancestors refreshed by this World() call are not part of the returned count.
    return UpdateWorldTree(m_parent ? &m_parent->World() : nullptr);
}

size_t UpdateWorldMatrices(const Engine& engine) {
    size_t computed = 0;
    for (const auto& root : engine.roots()) computed += root->UpdateWorldMatrixTree();
    return computed;
}

const glm::mat4& Node::localToWorldMatrix() const {
    return World().matrix;
}

glm::mat4 Node::worldToLocalMatrix() const {
    return glm::inverse(World().matrix);
}

Vector3 Node::position() const {
    return FromGlm(glm::vec3(World().matrix[3]));
}

void Node::SetPosition(const Vector3& position) {
    if (!m_parent) {
        localPosition = position;
        return;
    }
    const glm::mat4& parentMatrix = m_parent->localToWorldMatrix();
    // The limit also catches tiny scales: 0.00005 on all three axes gives a determinant of
    // 1.25e-13, and the position stays as it was.
    if (std::abs(glm::determinant(parentMatrix)) < 1e-12f) return;
    localPosition = FromGlm(glm::vec3(glm::inverse(parentMatrix) * glm::vec4(ToGlm(position), 1)));
}

glm::quat Node::rotation() const {
    return World().rotation;
}

void Node::SetRotation(const glm::quat& rotation) {
    // World rotation is parent * local, so the local one is inverse(parent) * world.
    SetLocalRotation(m_parent ? glm::inverse(m_parent->rotation()) * rotation : rotation);
}

Vector3 Node::eulerAngles() const {
    return ToEuler(rotation());
}

void Node::SetEulerAngles(const Vector3& degrees) {
    SetRotation(FromEuler(degrees));
}

Vector3 Node::forward() const {
    return FromGlm(rotation() * glm::vec3(0, 0, 1));
}

Vector3 Node::up() const {
    return FromGlm(rotation() * glm::vec3(0, 1, 0));
}

Vector3 Node::right() const {
    return FromGlm(rotation() * glm::vec3(1, 0, 0));
}

Vector3 Node::TransformPoint(const Vector3& point) const {
    return FromGlm(glm::vec3(World().matrix * glm::vec4(ToGlm(point), 1)));
}

Vector3 Node::InverseTransformPoint(const Vector3& point) const {
    const glm::mat4& m = World().matrix;
    if (std::abs(glm::determinant(m)) < 1e-12f) return point;
    return FromGlm(glm::vec3(glm::inverse(m) * glm::vec4(ToGlm(point), 1)));
}

Vector3 Node::TransformDirection(const Vector3& direction) const {
    return FromGlm(rotation() * ToGlm(direction));
}

Vector3 Node::InverseTransformDirection(const Vector3& direction) const {
    return FromGlm(glm::inverse(rotation()) * ToGlm(direction));
}

Vector3 Node::lossyScale() const {
    if (!m_parent) return localScale;
    const Vector3 p = m_parent->lossyScale();
    return {p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
    if (!worldPositionStays) return SetParent(parent);
    // Read before the move, while the old parent still defines them.
    const Vector3 worldPosition = position();
    const glm::quat worldRotation = rotation();
    const Vector3 worldScale = lossyScale();
    Node* before = m_parent;
    SetParent(parent);
    // The parent is unchanged although another was asked for, so the local values must stay as
    // well.
    if (m_parent == before && parent != before) return;  // refused
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // Divided per axis: a world scale of 6 under a parent scale of 3 becomes a local 2.
    const Vector3 parentScale = m_parent ? m_parent->lossyScale() : Vector3::One();
    localScale = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                  SafeDivide(worldScale.z, parentScale.z)};
}

// ------------------------------------------------------------------------------------------ hierarchy

void Node::SetParent(Node* parent) {
    if (parent == m_parent || parent == this) return;
    for (Node* p = parent; p; p = p->m_parent)
        if (p == this) return;  // would make a cycle
    auto& from = m_parent ? m_parent->m_children : m_engine->m_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& n) { return n.get() == this; });
    if (it == from.end()) return;
    // The list owns the node, so ownership is moved out before the slot is erased; erasing first
    // would destroy this node.
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    m_parent = parent;
    if (parent) {
        // The subtree takes its new parent's scene; a move to the root keeps the current one.
        SetSceneRecursive(parent->m_scene);
        parent->m_children.push_back(std::move(self));
    } else {
        m_engine->m_roots.push_back(std::move(self));
    }
    // Comes after the links are final, because it can run OnEnable and OnDisable hooks that look
    // at the hierarchy.
    UpdateHierarchyActive(parent ? parent->activeInHierarchy() : true);
}

void Node::SetSceneRecursive(int scene) {
    m_scene = scene;
    for (auto& child : m_children) child->SetSceneRecursive(scene);
}

namespace {

// Tests a node before its children; a destroyed or inactive node hides its whole subtree.
Node* FindTagged(Node& node, std::string_view tag) {
    if (node.IsDestroyed() || !node.activeInHierarchy()) return nullptr;
    if (node.CompareTag(tag)) return &node;
    for (const auto& child : node.children())
        if (Node* found = FindTagged(*child, tag)) return found;
    return nullptr;
}

}  // namespace

Node* FindNodeWithTag(const Engine& engine, std::string_view tag) {
    for (const auto& root : engine.roots())
        if (Node* found = FindTagged(*root, tag)) return found;
    return nullptr;
}

// An empty path returns this node, and inactive children match too. The first live child with a
// matching name is taken without backtracking: "a/b" fails if the first "a" has no "b", even when
// a second "a" has one.
Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& child : current->m_children)
            if (!child->IsDestroyed() && child->name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(current);
}

Component* Node::Attach(std::unique_ptr<Component> component, bool awake) {
    Component* c = component.get();
    c->m_node = this;
    m_components.push_back(std::move(component));
    m_engine->Register(c);
    // The owner and the engine registration are already set, so Awake can use its node.
    if (awake) {
        Handle<Component> alive(c);
        RunAwake(c);
        // Awake may have destroyed or disabled the component, or already caused its OnEnable by
        // toggling the node.
        if (alive && c->isActiveAndEnabled() && !c->m_wasActive) {
            c->m_wasActive = true;
            CallActivation(c, true);
        }
    }
    return c;
}

void Node::RunAwake(Component* c) {
    Handle<Component> alive(c);
    // Set before the hook, so a nested AwakeTree does not wake the component again.
    c->m_awake = true;
    // A component that failed to wake stays disabled: it neither enables nor starts.
    if (!Guarded([c] { c->Awake(); }, [&] { return HookSite(alive.Get(), "Awake"); }) && alive)
        c->m_enabled = false;
}

// Wakes this node's components in one pass and enables them in a second, so an OnEnable can rely
// on its siblings having woken. Children follow once both passes are done.
void Node::AwakeTree() {
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        // A component that an earlier Awake added through AddComponent has already run its own.
        if (c->m_awake || c->IsDestroyed()) continue;
        RunAwake(c);
    }
    for (size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (!c->IsDestroyed() && c->isActiveAndEnabled() && !c->m_wasActive) {
            c->m_wasActive = true;
            CallActivation(c, true);
        }
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->AwakeTree();
}

}  // namespace engine
