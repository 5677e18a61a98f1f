// Lua bindings of the scene layer.
//
// Index: [values] Vector2, Vector3, Color, Ray · [nodes] Node · [cameras] Camera · [renderers] Renderer,
// SpriteRenderer, LineRenderer, Material · [skeletons] SkeletonAnimation, BoneFollower · [settings]
// SortingLayer, Tags, AnimationHash · [resources] Resources, ResourceMgrEx.LoadMaterial
//
// Vectors and colours travel by value: `node.localPosition` is a copy, so a script assigns a whole vector
// back. Materials and sprites are shared objects: a script passes the ones it got from a load or a
// renderer, and renderers keep them alive.
#include "app/scene_bindings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/bone_follower.h"
#include "engine/bundle_objects.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/line_renderer.h"
#include "engine/material.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "engine/skeleton_animation.h"
#include "engine/sorting_layers.h"
#include "engine/sprite_renderer.h"
#include "lua/class_binder.h"
#include "resources/resource_mgr_ex.h"

namespace app {
namespace {

using engine::Color;
using engine::Node;
using engine::Vector2;
using engine::Vector3;

// An empty type that gives the binder a class to hang the static StringToHash on; it carries no
// data.
struct AnimationHash {};

// Turns the raw pointer a script passes back into shared ownership. It joins the existing owners
// instead of starting a second reference count, which would free the object twice. Null stays
// null, and an object that no shared_ptr owns gives null too, where shared_from_this would throw.
std::shared_ptr<engine::Material> Shared(engine::Material* m) {
    return m ? m->weak_from_this().lock() : nullptr;
}

// [values] ------------------------------------------------------------------------------------------

void RegisterValues(lua::State& state) {
    // Scripts can build a vector empty or from both components; there is no one-argument form.
    lua::Class<Vector2>(state, "", "Vector2")
        .Constructor<>()
        .Constructor<float, float>()
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y);
    // The magnitude is computed by Length on access and has no setter; to change it, a script
    // changes the components.
    lua::Class<Vector3>(state, "", "Vector3")
        .Constructor<>()
        .Constructor<float, float, float>()
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Length);
    // The constructor with values takes all four channels, so a script has to give alpha as well.
    lua::Class<Color>(state, "", "Color")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a);
    // No constructor is registered: scripts get rays from Camera.ScreenPointToRay and read points
    // along them with GetPoint.
    lua::Class<engine::Ray>(state, "", "Ray")
        .Field("origin", &engine::Ray::origin)
        .Field("direction", &engine::Ray::direction)
        .Method("GetPoint", &engine::Ray::GetPoint);
}

// [nodes] -------------------------------------------------------------------------------------------

template <class T>
T* Get(Node& n) {
    // Null when the node has no such component. The pointer does not own it; the component still
    // belongs to the node.
    return n.GetComponent<T>();
}

// Backs the typed Add methods of Node. A component that is already there is returned as it is, so
// calling AddCamera twice gives the same camera and keeps its settings. AddNamedComponent differs:
// it attaches a new component at each call.
template <class T>
T* GetOrAdd(Node& n) {
    T* c = n.GetComponent<T>();
    return c ? c : n.AddComponent<T>();
}

// node:AddComponent("clientZivuApp"): a component of any type that scenes may name, made as a scene makes
// it (its fields at their defaults), awake when returned.
engine::Component* AddNamedComponent(Node& n, const std::string& type) {
    std::string error;
    // The empty JSON object stands for a scene entry without fields, which leaves them at their
    // defaults.
    std::unique_ptr<engine::Component> component =
        engine::ComponentRegistry::Create(type, nlohmann::json::object(), error);
    // An unknown type or a failed creation comes back as null with a text, which is thrown so that
    // the reason is not lost. The node is still unchanged at this point.
    if (!component) throw std::runtime_error(error);
    // Ownership moves to the node; the returned pointer is only a handle for the script.
    return n.Attach(std::move(component), true);
}

// Binds scene nodes: creation and lookup, the active state, the transform, the hierarchy and typed
// access to components. Local position, angles and scale are read and written directly on the
// node, while world position and angles go through its setters. The lossy scale and the direction
// vectors have getters only. Names registered twice, such as Create and SetParent, differ in their
// number of arguments.
void RegisterNode(lua::State& state) {
    lua::Class<Node>(state, "", "Node")
        .Static("Create",
                [](const std::string& name) -> Node* {
                    // A static function has no node from which to reach the engine, so it asks for
                    // the current one. Without an engine the script gets null instead of a node,
                    // as in the other static functions here.
                    engine::Engine* e = engine::Engine::Current();
                    return e ? e->CreateNode(name) : nullptr;
                })
        .Static("Create",
                [](const std::string& name, Node* parent) -> Node* {
                    // The parent is passed at creation, so no SetParent call has to follow.
                    engine::Engine* e = engine::Engine::Current();
                    return e ? e->CreateNode(name, parent) : nullptr;
                })
        .Static("FindWithTag",
                [](const std::string& tag) -> Node* {
                    engine::Engine* e = engine::Engine::Current();
                    return e ? engine::FindNodeWithTag(*e, tag) : nullptr;
                })
        .Property("name", &Node::name, [](Node& n, const std::string& v) { n.SetName(v); })
        .Property("activeSelf", &Node::activeSelf)
        .Property("activeInHierarchy", &Node::activeInHierarchy)
        .Method("SetActive", &Node::SetActive)
        .Field("layer", &Node::layer)
        .Field("tag", &Node::tag)
        .Method("CompareTag", [](Node& n, const std::string& tag) { return n.CompareTag(tag); })
        .Property(
            "localPosition", [](Node& n) { return n.localPosition; },
            [](Node& n, Vector3 v) { n.localPosition = v; })
        .Property(
            "localEulerAngles", [](Node& n) { return n.localEulerAngles; },
            [](Node& n, Vector3 v) { n.localEulerAngles = v; })
        .Property(
            "localScale", [](Node& n) { return n.localScale; }, [](Node& n, Vector3 v) { n.localScale = v; })
        .Property("position", &Node::position, [](Node& n, Vector3 v) { n.SetPosition(v); })
        .Property("eulerAngles", &Node::eulerAngles, [](Node& n, Vector3 v) { n.SetEulerAngles(v); })
        .Property("lossyScale", &Node::lossyScale)
        .Property("forward", &Node::forward)
        .Property("up", &Node::up)
        .Property("right", &Node::right)
        .Method("TransformPoint", &Node::TransformPoint)
        .Method("InverseTransformPoint", &Node::InverseTransformPoint)
        .Method("TransformDirection", &Node::TransformDirection)
        .Method("InverseTransformDirection", &Node::InverseTransformDirection)
        .Property("parent", &Node::parent)
        .Method("SetParent", [](Node& n, Node* parent) { n.SetParent(parent); })
        .Method("SetParent", [](Node& n, Node* parent,
                                bool worldPositionStays) { n.SetParent(parent, worldPositionStays); })
        .Property("childCount", [](Node& n) { return static_cast<int>(n.children().size()); })
        .Method("GetChild",
                [](Node& n, int index) -> Node* {
                    // Indexes start at 0, unlike Lua's own tables: with three children 0 to 2 are
                    // valid, and -1 or 3 gives null. Negative values are ruled out before the
                    // conversion to an unsigned type.
                    return index >= 0 && static_cast<size_t>(index) < n.children().size()
                               ? n.children()[index].get()
                               : nullptr;
                })
        .Method("Find", [](Node& n, const std::string& path) { return n.Find(path); })
        .Method("AddComponent", &AddNamedComponent)
        .Method("GetCamera", &Get<engine::Camera>)
        .Method("AddCamera", &GetOrAdd<engine::Camera>)
        .Method("GetSpriteRenderer", &Get<engine::SpriteRenderer>)
        .Method("AddSpriteRenderer", &GetOrAdd<engine::SpriteRenderer>)
        .Method("GetLineRenderer", &Get<engine::LineRenderer>)
        .Method("AddLineRenderer", &GetOrAdd<engine::LineRenderer>)
        .Method("GetSkeletonAnimation",
                [](Node& n) { return n.GetComponentInChildren<engine::SkeletonAnimation>(); })
        .Method("AddSkeletonAnimation", &GetOrAdd<engine::SkeletonAnimation>)
        .Method("AddBoneFollower", [](Node& n, engine::SkeletonAnimation* skeleton, const std::string& bone) {
            // A node keeps a single follower made this way: a second call points the existing one
            // at the new skeleton and bone.
            auto* follower = GetOrAdd<engine::BoneFollower>(n);
            follower->skeleton = skeleton;
            follower->boneName = bone;
            // Called after both fields are set, so it works with the new target and the script
            // need not wait for a later frame.
            follower->Follow();
            return follower;
        });
}

// [cameras] -----------------------------------------------------------------------------------------

void RegisterCamera(lua::State& state) {
    using engine::Camera;
    // Lens, depth, mask and background are plain fields that a script can write, while the aspect
    // and the pixel sizes have getters only. The node property takes the address of a reference,
    // so it is not null for a live camera.
    lua::Class<Camera>(state, "", "Camera")
        .Base<engine::Component>()
        .Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Property("aspect", &Camera::aspect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Property("node", [](Camera& c) { return &c.node(); });
}

// [renderers] ---------------------------------------------------------------------------------------

template <class R>
engine::Material* MaterialOf(R& r) {
    // Gives the script a plain pointer, while the renderer keeps its share of the ownership. Null
    // when no material is set.
    return r.material.get();
}

// The counterpart of MaterialOf. After b.material = a.material both renderers own the same object,
// and assigning nil releases this renderer's share.
template <class R>
void SetMaterialOf(R& r, engine::Material* m) {
    r.material = Shared(m);
}

// Binds the renderer base, sprites, lines and materials. The base class comes first, ahead of the
// types that name it as their base, and its sorting members are not repeated in them. Each
// renderer with a material property uses the same pair of templates, so ownership works alike for
// sprites and lines.
void RegisterRenderers(lua::State& state) {
    using engine::LineRenderer;
    using engine::Material;
    using engine::Renderer;
    using engine::SpriteRenderer;
    // The layer can be set by name or by id, both through setters of the renderer, while the order
    // within the layer is a plain field.
    lua::Class<Renderer>(state, "", "Renderer")
        .Base<engine::Component>()
        .Property("sortingLayerName", &Renderer::sortingLayerName,
                  [](Renderer& r, const std::string& name) { r.SetSortingLayerName(name); })
        .Property("sortingLayerID", &Renderer::sortingLayerID,
                  [](Renderer& r, int id) { r.SetSortingLayerID(id); })
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Property("node", [](Renderer& r) { return &r.node(); });

    // Sprite and material are shared objects behind raw pointers: reading gives a handle, and
    // assigning takes a share of the ownership.
    lua::Class<SpriteRenderer>(state, "", "SpriteRenderer")
        .Base<Renderer>()
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
        .Property(
            "sprite", [](SpriteRenderer& r) { return r.sprite.get(); },
            [](SpriteRenderer& r, engine::Sprite* s) {
                // The weak pointer has the type of a base class, so the locked result is cast back
                // to Sprite; the argument's type already proves the cast right. If the lock gives
                // null, the cast passes it on and the renderer ends up without a sprite.
                r.sprite = s ? std::static_pointer_cast<engine::Sprite>(s->weak_from_this().lock()) : nullptr;
            })
        .Property("material", &MaterialOf<SpriteRenderer>, &SetMaterialOf<SpriteRenderer>);

    // Gives scripts names for the values of the textureMode field below; a new mode has to be
    // added to this list to get a name.
    lua::Enum<LineRenderer::TextureMode>(
        state, "", "LineTextureMode",
        {{"Stretch", LineRenderer::TextureMode::Stretch}, {"Tile", LineRenderer::TextureMode::Tile}});
    // The number of points goes through SetPositionCount, and single points through SetPosition
    // and GetPosition, so the point list itself is not handed to scripts.
    lua::Class<LineRenderer>(state, "", "LineRenderer")
        .Base<Renderer>()
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("textureMode", &LineRenderer::textureMode)
        .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::SetPositionCount)
        .Method("SetPosition", &LineRenderer::SetPosition)
        .Method("GetPosition", &LineRenderer::GetPosition)
        .Property("material", &MaterialOf<LineRenderer>, &SetMaterialOf<LineRenderer>);

    // No constructor is registered, so scripts work on materials they were given. These are
    // shared: when two renderers hold one material, setting its color changes it for both. The
    // main texture's offset and scale are fields, and other textures are reached by property name.
    lua::Class<Material>(state, "", "Material")
        .Field("name", &Material::name)
        .Field("color", &Material::color)
        .Field("mainTextureOffset", &Material::mainTextureOffset)
        .Field("mainTextureScale", &Material::mainTextureScale)
        .Method("SetTextureOffset", [](Material& m, const std::string& property,
                                       Vector2 offset) { m.SetTextureOffset(property, offset); })
        .Method("GetTextureOffset",
                [](Material& m, const std::string& property) { return m.GetTextureOffset(property); })
        .Method("SetTextureScale", [](Material& m, const std::string& property,
                                      Vector2 scale) { m.SetTextureScale(property, scale); })
        .Method("GetTextureScale",
                [](Material& m, const std::string& property) { return m.GetTextureScale(property); });
}

// [skeletons] ---------------------------------------------------------------------------------------

const char* KindName(engine::AnimationNotice::Kind kind) {
    // These words are the first argument of a script's animation listener, so changing one breaks
    // scripts that compare against it. There is no default case, which lets a compiler warn when a
    // new kind is left out.
    switch (kind) {
        case engine::AnimationNotice::Kind::Start:
            return "start";
        case engine::AnimationNotice::Kind::Event:
            return "event";
        case engine::AnimationNotice::Kind::Complete:
            return "complete";
        case engine::AnimationNotice::Kind::End:
            return "end";
    }
    // Reached only by a value outside the four kinds; the caller still gets a valid string.
    return "";
}

// Binds skeleton assets, their animation and bone followers. The animation state and the skeleton
// can be null, for example before data is set, so the functions that use them directly test them
// first. Without them, commands do nothing, queries give false, 0 or nil, and no error is raised.
void RegisterSkeleton(lua::State& state) {
    using engine::SkeletonAnimation;
    // Scripts can read an asset's name and pass the asset to SetSkeletonData; its contents are not
    // exposed.
    lua::Class<engine::SkeletonAsset>(state, "", "SkeletonAsset")
        .Property("name", &engine::SkeletonAsset::name);
    lua::Class<SkeletonAnimation>(state, "", "SkeletonAnimation")
        .Base<engine::Renderer>()
        .Field("timeScale", &SkeletonAnimation::timeScale)
        .Property("valid", &SkeletonAnimation::valid)
        .Method("SetSkeletonData",
                [](SkeletonAnimation& s, engine::SkeletonAsset* asset) {
                    // Passing nil hands null data on instead of reading through a missing asset.
                    s.SetSkeletonData(asset ? asset->data() : nullptr);
                })
        .Method("SetAnimation",
                [](SkeletonAnimation& s, int track, const std::string& name, bool loop) {
                    // Scripts get a boolean rather than the track entry: true only when there is a
                    // state and it returned an entry. A false result covers both missing data and
                    // a refused animation.
                    return s.state() && s.state()->SetAnimation(track, name, loop) != nullptr;
                })
        .Method("AddAnimation",
                [](SkeletonAnimation& s, int track, const std::string& name, bool loop, float delay) {
                    // The result has the same meaning as for SetAnimation; the delay is passed on
                    // unchanged.
                    return s.state() && s.state()->AddAnimation(track, name, loop, delay) != nullptr;
                })
        .Method("ClearTrack",
                [](SkeletonAnimation& s, int track) {
                    if (s.state()) s.state()->ClearTrack(track);
                })
        .Method("ClearTracks",
                [](SkeletonAnimation& s) {
                    if (s.state()) s.state()->ClearTracks();
                })
        .Method("SetMix",
                [](SkeletonAnimation& s, const std::string& from, const std::string& to, float duration) {
                    // Mix durations belong to the state, so a call made before there is one leaves
                    // nothing behind.
                    if (s.state()) s.state()->SetMix(from, to, duration);
                })
        .Property(
            "defaultMix", [](SkeletonAnimation& s) { return s.state() ? s.state()->defaultMix : 0.0f; },
            [](SkeletonAnimation& s, float mix) {
                // Without a state the value is dropped, not remembered: setting 0.2 too early
                // still reads back as 0, so scripts should set the data first.
                if (s.state()) s.state()->defaultMix = mix;
            })
        .Method("GetCurrentAnimation",
                [](SkeletonAnimation& s, int track) -> std::optional<std::string> {
                    // Null covers both a missing state and a track with nothing playing.
                    const engine::TrackEntry* e = s.state() ? s.state()->GetCurrent(track) : nullptr;
                    // The name is copied into a string of its own, so the result does not depend
                    // on how long the track entry lives. No animation gives nil, which differs
                    // from an empty name.
                    return e ? std::optional<std::string>(e->animation->name) : std::nullopt;
                })
        .Method("SetSkin", [](SkeletonAnimation& s, const std::string& name) { return s.SetSkin(name); })
        .Property("skinName",
                  [](SkeletonAnimation& s) -> std::optional<std::string> {
                      // Read from the skeleton, not from the animation state; nil when there is no
                      // skeleton or no skin is set.
                      const engine::Skin* skin = s.skeleton() ? s.skeleton()->skin() : nullptr;
                      return skin ? std::optional<std::string>(skin->name) : std::nullopt;
                  })
        .Method("SetAttachment",
                [](SkeletonAnimation& s, const std::string& slot, const std::string& attachment) {
                    // True only when a skeleton exists and it accepted the slot and attachment.
                    return s.skeleton() && s.skeleton()->SetAttachment(slot, attachment);
                })
        .Method("GetBoneWorldPosition",
                [](SkeletonAnimation& s, const std::string& bone) { return s.BoneWorldPosition(bone); })
        // fn(kind, track, animation, eventName, int, float, string): kind is "start", "event", "complete" or
        // "end"; the event values are nil for the other kinds. Returns an id for RemoveListener; 0 without
        // data.
        .Method("AddListener",
                [](SkeletonAnimation& s, lua::Function fn) {
                    // The early result must have the same type as the id returned below, because
                    // the lambda's return type is deduced from both.
                    if (!s.state()) return 0;
                    // The function is captured by value because the listener stays in use after
                    // this call has returned.
                    return s.state()->AddListener([fn](const engine::AnimationNotice& n) {
                        // Only events carry the last four values. A start on track 0 calls
                        // fn("start", 0, "walk"), and Lua fills the parameters left over with nil.
                        // A new value must go at the end to keep existing scripts working.
                        if (n.kind == engine::AnimationNotice::Kind::Event)
                            fn.Call(KindName(n.kind), n.track, n.animation, n.event.name, n.event.intValue,
                                    n.event.floatValue, n.event.stringValue);
                        else
                            fn.Call(KindName(n.kind), n.track, n.animation);
                    });
                })
        .Method("RemoveListener", [](SkeletonAnimation& s, int id) {
            // Without a state there is no listener to remove, so the 0 that AddListener returns in
            // that case can be passed here without harm.
            if (s.state()) s.state()->RemoveListener(id);
        });
    // The skeleton sits in a wrapper, so the getter unwraps it into a plain pointer for the
    // script. Changing it here, unlike Node.AddBoneFollower, does not call Follow at once.
    lua::Class<engine::BoneFollower>(state, "", "BoneFollower")
        .Base<engine::Component>()
        .Field("boneName", &engine::BoneFollower::boneName)
        .Field("followRotation", &engine::BoneFollower::followRotation)
        .Property(
            "skeleton", [](engine::BoneFollower& f) { return f.skeleton.Get(); },
            [](engine::BoneFollower& f, SkeletonAnimation* s) { f.skeleton = s; });
}

// [settings] ----------------------------------------------------------------------------------------

void RegisterSettings(lua::State& state) {
    using engine::SortingLayer;
    // The static functions convert between the names and ids that Renderer offers as
    // sortingLayerName and sortingLayerID. The count is converted from an unsigned size to an int.
    lua::Class<SortingLayer>(state, "", "SortingLayer")
        .Static("NameToID", [](const std::string& name) { return SortingLayer::NameToID(name); })
        .Static("IDToName", &SortingLayer::IDToName)
        .Static("IsValid", &SortingLayer::IsValid)
        .StaticProperty("count", [] { return static_cast<int>(SortingLayer::layers().size()); });
    // Lets a script test a tag name without needing a node that carries it.
    lua::Class<engine::Tags>(state, "", "Tags").Static("Exists", [](const std::string& tag) {
        return engine::Tags::Exists(tag);
    });
    // Runs the engine's own hash function, so a script gets the same number for a name as native
    // code that calls it.
    lua::Class<AnimationHash>(state, "", "AnimationHash").Static("StringToHash", [](const std::string& name) {
        return engine::StringToHash(name);
    });
}

// [resources] ---------------------------------------------------------------------------------------

void RegisterResources(lua::State& state) {
    // Instantiate reports a failure as a warning in the log and a null result, unlike
    // AddNamedComponent, which throws. Scripts therefore have to test the node they get.
    lua::Class<engine::Resources>(state, "", "Resources")
        .Static("Instantiate", [](const std::string& path) -> Node* {
            engine::Engine* e = engine::Engine::Current();
            std::string error;
            Node* node = e ? engine::Resources::Instantiate(*e, path, nullptr, error) : nullptr;
            // The error text is filled only by the engine call; without a current engine the
            // warning gives the path alone.
            if (!node) engine::EngineLog::Warning("Resources.Instantiate " + path + ": " + error);
            return node;
        });
    // LoadMaterial is an instance method, so scripts call it on a manager object, not on the
    // class.
    lua::Class<ResManager::ResourceMgrEx>(state, "ResManager", "ResourceMgrEx")
        .Method("LoadMaterial", [](ResManager::ResourceMgrEx& self, const std::string& name) {
            // The plain pointer owns nothing. Assigning it to a renderer's material goes through
            // Shared, and from then on the renderer holds a share.
            return self.LoadMaterial(name).get();
        });
}

}  // namespace

// Adds the scene layer's classes to one Lua state. Vectors and colours come first, ahead of the
// classes whose members use them, and RegisterRenderers runs before RegisterSkeleton, whose
// SkeletonAnimation names Renderer as its base. A new group should keep to the same order: a base
// before the types built on it.
void RegisterSceneBindings(lua::State& state) {
    RegisterValues(state);
    RegisterNode(state);
    RegisterCamera(state);
    RegisterRenderers(state);
    RegisterSkeleton(state);
    RegisterSettings(state);
    RegisterResources(state);
}

}  // namespace app
