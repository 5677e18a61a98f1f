// Lua bindings of the UI toolkit. Each binding checks its arguments, calls the C++ API and pushes the
// results; objects go to Lua as the most derived of the bound UI classes.
//
// Index: [SECTION] pushing objects · [SECTION] objects the scripts create · [SECTION] controllers,
// transitions and packages as values · [SECTION] objects · [SECTION] windows and the root ·
// [SECTION] values · [SECTION] registration
#include "ui/lua_bindings.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "lua/class_binder.h"
#include "lua/delegate.h"
#include "ui/button.h"
#include "ui/controller.h"
#include "ui/front_end.h"
#include "ui/graph.h"
#include "ui/loader.h"
#include "ui/loader_3d.h"
#include "ui/node_wrapper.h"
#include "ui/package.h"
#include "ui/progress_bar.h"
#include "ui/text_field.h"
#include "ui/transition.h"
#include "ui/tweener.h"
#include "ui/ui_root.h"
#include "ui/ui_texture.h"
#include "ui/window.h"

// ------------------------------------------------------------------------------- [SECTION] pushing objects

namespace ui {
namespace {

// A UI object returned to Lua as the most derived bound class it is (a loader of the host's own loader
// type reads as a UI.Loader, not as a bare UI.UIObject).
struct AnyObject {
    UIObject* object = nullptr;
};

// Tries one bound class: pushes the object and returns true when it is a T, otherwise leaves the
// Lua stack alone. A null object matches no class. The pointer is pushed as a T*, because its
// static type tells the binder which class to use.
template <class T>
bool PushAs(lua_State* L, UIObject* object) {
    auto* typed = dynamic_cast<T*>(object);
    if (!typed) return false;
    lua::detail::PushPointer(L, typed);
    return true;
}

void PushAnyObject(lua_State* L, UIObject* object) {
    // The chain stops at the first match, so derived classes must stand before their bases: with
    // UIComponent first, a Button would be pushed as a plain component and lose title and Click. A
    // newly bound UI class needs its place here, ahead of its base. An object that matches
    // nothing, null included, goes on to the push below as a UIObject.
    if (PushAs<UIRoot>(L, object) || PushAs<Window>(L, object) || PushAs<Button>(L, object) ||
        PushAs<ProgressBar>(L, object) || PushAs<Loader>(L, object) || PushAs<Graph>(L, object) ||
        PushAs<UIComponent>(L, object) || PushAs<TextField>(L, object) || PushAs<NodeWrapper>(L, object) ||
        PushAs<Loader3D>(L, object))
        return;
    lua::detail::PushPointer(L, object);
}

}  // namespace
}  // namespace ui

namespace lua {
namespace detail {
// The specialisations for AnyObject stand ahead of the bindings because C++ wants a specialisation
// declared before the first use that would instantiate the template.
template <>
struct IsBuiltinClass<ui::AnyObject> : std::true_type {};
}  // namespace detail
template <>
struct Stack<ui::AnyObject> {
    static void Push(lua_State* L, const ui::AnyObject& value) { ui::PushAnyObject(L, value.object); }
};
// In the API reference: a UI object, as its most derived bound class.
template <>
struct detail::Describe<ui::AnyObject> {
    static TypeDescription Get() { return {{}, &typeid(ui::UIObject), true}; }
};
}  // namespace lua

namespace ui {
namespace {

// ---------------------------------------------------------------- [SECTION] objects the scripts create

// Holds the objects that the scripts created until they are disposed. One per Lua state: the bindings'
// functions share it, and it goes with them when the state is closed.
class Keeper {
  public:
    // Stores the object and returns a plain pointer for Lua, which stays good after the parameter
    // goes because the list shares ownership. Disposed objects are swept out first, so they leave
    // at the next call, not at once: with three kept and one of them disposed, keeping a fourth
    // leaves three. A null object is not stored and comes back as null.
    template <class T>
    T* Keep(std::shared_ptr<T> object) {
        std::erase_if(m_objects, [](const auto& kept) { return kept->isDisposed(); });
        if (object) m_objects.push_back(object);
        return object.get();
    }

  private:
    // Taking an object out of its parent does not drop it from here, so a script can add it again
    // later.
    std::vector<std::shared_ptr<UIObject>> m_objects;
};

std::shared_ptr<UIObject> Shared(UIObject& object) {
    // AddChild wants shared ownership, while Lua passes a plain reference. Locking the object's
    // own weak pointer joins the existing owners; a new shared_ptr made from the address would
    // start a second count and delete the object twice. The lock is empty when no shared_ptr owns
    // the object.
    auto shared = object.weak_from_this().lock();
    if (!shared) throw std::runtime_error("the object is not held by the UI toolkit");
    return shared;
}

// A tree stays a tree: no object under itself or one of its children, and the root under nothing.
void CheckCanAdopt(const UIComponent& parent, const UIObject& child) {
    if (&child == &UIRoot::Instance()) throw std::runtime_error("the root cannot be a child");
    // Starts at the parent itself, so adding an object to itself is refused too. With C inside B
    // and B inside A, adding A to C visits C, B and then A, and throws before the tree is changed.
    for (const UIObject* o = &parent; o; o = o->parent())
        if (o == &child) throw std::runtime_error("an object cannot be put inside itself");
}

// ----------------------------------------- [SECTION] controllers, transitions and packages as values

// A controller or transition of a component: valid while the component is not disposed (a component
// keeps its controllers and transitions for its whole life).
template <class T>
class PartRef {
  public:
    PartRef(UIComponent& owner, T& part) : m_owner(&owner), m_part(&part) {}
    // Null once the owner is disposed. Property readers use this and give nil; setters and methods
    // use Require, which raises an error, so a change that cannot happen does not pass in silence.
    T* get() const { return m_owner ? m_part : nullptr; }
    T& Require() const {
        if (!m_owner) throw std::runtime_error("its component was disposed");
        return *m_part;
    }

  private:
    // The handle notices the end of the component; m_part is a plain pointer and may be followed
    // only after this has been tested.
    engine::Handle<UIComponent> m_owner;
    T* m_part;
};
using ControllerRef = PartRef<Controller>;
using TransitionRef = PartRef<Transition>;

// A package: valid while it is added to the toolkit.
struct PackageRef {
    // Weak, so a script variable does not keep a removed package alive.
    std::weak_ptr<Package> package;
};

std::optional<PackageRef> FindPackage(const std::shared_ptr<Package>& package) {
    if (!package) return std::nullopt;
    return PackageRef{package};
}

// A reader of a part's value: nil once the part is gone.
template <class Ref, class F>
auto PartReader(F read) {
    // Wraps a reader of a live part into a reader of the reference. The result type comes from the
    // reader, and a lambda without a declared return type returns by value, so a name is copied
    // into the optional and does not depend on the part afterwards.
    return [read](const Ref& ref) -> std::optional<std::invoke_result_t<F, decltype(*ref.get())>> {
        auto* part = ref.get();
        if (!part) return std::nullopt;
        return read(*part);
    };
}

// --------------------------------------------------------------------------------- [SECTION] objects

void BindObject(lua::State& state) {
    // x, y, width and height go through the two-value setters with the other value read back: x =
    // 5 on an object at (2, 3) calls SetPosition(5, 3). Pivot and scale are read-only as
    // properties and change through SetPivot and SetScale. Bases are bound before the classes that
    // name them: UIObject, then UIComponent, then the rest.
    lua::Class<UIObject>(state, "UI", "UIObject")
        .Property("name", &UIObject::name, &UIObject::SetName)
        .Property("x", &UIObject::x, [](UIObject& o, float x) { o.SetPosition(x, o.y()); })
        .Property("y", &UIObject::y, [](UIObject& o, float y) { o.SetPosition(o.x(), y); })
        .Property("width", &UIObject::width, [](UIObject& o, float w) { o.SetSize(w, o.height()); })
        .Property("height", &UIObject::height, [](UIObject& o, float h) { o.SetSize(o.width(), h); })
        .Property("pivotX", &UIObject::pivotX)
        .Property("pivotY", &UIObject::pivotY)
        .Property("scaleX", &UIObject::scaleX)
        .Property("scaleY", &UIObject::scaleY)
        .Property("rotation", &UIObject::rotation, &UIObject::SetRotation)
        .Property("alpha", &UIObject::alpha, &UIObject::SetAlpha)
        .Property("visible", &UIObject::visible, &UIObject::SetVisible)
        .Property("sortingOrder", &UIObject::sortingOrder, &UIObject::SetSortingOrder)
        .Property("parent", [](UIObject& o) { return AnyObject{o.parent()}; })
        .Property("onStage", &UIObject::onStage)
        .Method("SetPosition", &UIObject::SetPosition)
        .Method("SetSize", &UIObject::SetSize)
        .Method("SetPivot", &UIObject::SetPivot)
        .Method("SetScale", &UIObject::SetScale)
        .Method("Center", &UIObject::Center)
        .Method("RemoveFromParent", &UIObject::RemoveFromParent)
        .Method("Dispose", &UIObject::Dispose);

    lua::Class<UIComponent>(state, "UI", "UIComponent")
        .Base<UIObject>()
        .Method("GetChild", [](UIComponent& c, std::string_view name) { return AnyObject{c.GetChild(name)}; })
        .Method("GetChildByPath",
                [](UIComponent& c, std::string_view path) { return AnyObject{c.GetChildByPath(path)}; })
        .Method("AddChild",
                [](UIComponent& c, UIObject& child) {
                    CheckCanAdopt(c, child);
                    c.AddChild(Shared(child));
                })
        .Method("RemoveChild", [](UIComponent& c, UIObject& child) { c.RemoveChild(&child); })
        .Method("RemoveChildren", &UIComponent::RemoveChildren)
        .Method("GetController",
                [](UIComponent& c, std::string_view name) -> std::optional<ControllerRef> {
                    Controller* controller = c.GetController(name);
                    // ControllerRef takes references, so null has to become nil before one is
                    // built.
                    if (!controller) return std::nullopt;
                    return ControllerRef(c, *controller);
                })
        .Method("GetTransition", [](UIComponent& c, std::string_view name) -> std::optional<TransitionRef> {
            Transition* transition = c.GetTransition(name);
            if (!transition) return std::nullopt;
            return TransitionRef(c, *transition);
        });

    lua::Class<TextField>(state, "UI", "TextField")
        .Base<UIObject>()
        .Property("text", &TextField::text, &TextField::SetText)
        .Property("font", &TextField::font, &TextField::SetFont)
        .Property("fontSize", &TextField::fontSize, &TextField::SetFontSize)
        .Method("SetColor",
                [](TextField& t, float r, float g, float b) {
                    // Three numbers mean opaque: SetColor(1, 0, 0) sets (1, 0, 0, 1) and replaces
                    // an earlier alpha.
                    t.SetColor({r, g, b, 1});
                })
        .Method("SetColor", [](TextField& t, float r, float g, float b, float a) {
            t.SetColor({r, g, b, a});
        });

    // The handler replaces the previous one; nil removes it.
    lua::Class<Button>(state, "UI", "Button")
        .Base<UIComponent>()
        .Property("title", &Button::title, &Button::SetTitle)
        .Method("SetClickHandler",
                [](Button& b, std::function<void()> handler) { b.SetClickHandler(handler); })
        .Method("Click", &Button::Click);

    // Assigning url starts the load at once. For a package address loadFailed is settled when the
    // assignment returns; an external one may finish in a later frame. A picture leaves component
    // null.
    lua::Class<Loader>(state, "UI", "Loader")
        .Base<UIComponent>()
        .Property("url", &Loader::url, &Loader::SetUrl)
        .Property("loadFailed", &Loader::loadFailed)
        .Property("component", [](Loader& l) { return AnyObject{l.component()}; });

    lua::Class<ProgressBar>(state, "UI", "ProgressBar")
        .Base<UIComponent>()
        .Property("value", &ProgressBar::value, &ProgressBar::SetValue)
        .Property("min", &ProgressBar::min, &ProgressBar::SetMin)
        .Property("max", &ProgressBar::max, &ProgressBar::SetMax)
        .Property("percent", &ProgressBar::percent);

    // The hosts of scene objects: a graph with its wrapper, the wrapper and the 3D loader with their target.
    lua::Class<Graph>(state, "UI", "Graph").Base<UIComponent>().Property("wrapper", [](Graph& g) {
        return AnyObject{g.wrapper()};
    });
    lua::Class<NodeWrapper>(state, "UI", "NodeWrapper")
        .Base<UIObject>()
        .Property("z", &NodeWrapper::z, &NodeWrapper::SetZ)
        .Property("target", &NodeWrapper::target)
        .Property("supportStencil", &NodeWrapper::supportStencil, &NodeWrapper::SetSupportStencil);
    lua::Class<Loader3D>(state, "UI", "Loader3D").Base<UIObject>().Property("target", &Loader3D::target);
}

// ------------------------------------------------------------------------ [SECTION] windows and the root

void BindWindows(lua::State& state, const std::shared_ptr<Keeper>& keeper) {
    // New puts the window in the keeper: the pointer from make_shared is its first owner, and
    // without a second one the window would be destroyed on return. The lambda copies the shared
    // pointer, so the keeper lives as long as the binding does.
    lua::Class<Window>(state, "UI", "Window")
        .Base<UIComponent>()
        .Static("New", [keeper] { return keeper->Keep(std::make_shared<Window>()); })
        .Property(
            "contentPane", [](Window& w) { return AnyObject{w.contentPane()}; },
            [](Window& w, UIComponent* pane) {
                if (!pane) {
                    w.SetContentPane(nullptr);
                    return;
                }
                CheckCanAdopt(w, *pane);
                // Shared returns a UIObject pointer; the static cast needs no test because pane
                // already came in as a UIComponent, and the result shares the same count.
                w.SetContentPane(std::static_pointer_cast<UIComponent>(Shared(*pane)));
            })
        .Property("modal", &Window::modal, &Window::SetModal)
        .Property("isShowing", &Window::isShowing)
        .Method("Show", &Window::Show)
        .Method("Hide", &Window::Hide)
        .Method("BringToFront", &Window::BringToFront)
        .Method("MakeFullScreen", &Window::MakeFullScreen);

    lua::Class<UIRoot>(state, "UI", "UIRoot")
        .Base<UIComponent>()
        .StaticProperty("Instance", [] { return &UIRoot::Instance(); })
        .Method("ShowWindow", &UIRoot::ShowWindow)
        .Method("HideWindow", &UIRoot::HideWindow)
        .Method("GetTopWindow", &UIRoot::GetTopWindow)
        .Property("hasModalWindow", &UIRoot::hasModalWindow);
}

// ---------------------------------------------------------------------------------- [SECTION] values

void BindValues(lua::State& state, const std::shared_ptr<Keeper>& keeper) {
    // After the component is disposed every property reads as nil, while assigning selectedIndex
    // or selectedPage raises an error.
    lua::Class<ControllerRef>(state, "UI", "Controller")
        .Property("name", PartReader<ControllerRef>([](Controller& c) { return c.name(); }))
        .Property("pageCount", PartReader<ControllerRef>([](Controller& c) { return c.pageCount(); }))
        .Property("previousIndex", PartReader<ControllerRef>([](Controller& c) { return c.previousIndex(); }))
        .Property("selectedIndex", PartReader<ControllerRef>([](Controller& c) { return c.selectedIndex(); }),
                  [](const ControllerRef& c, int index) { c.Require().SetSelectedIndex(index); })
        .Property("selectedPage", PartReader<ControllerRef>([](Controller& c) { return c.selectedPage(); }),
                  [](const ControllerRef& c, std::string_view page) { c.Require().SetSelectedPage(page); });

    // Play's callback runs when the play ends (not when it is stopped without processCallback).
    lua::Class<TransitionRef>(state, "UI", "Transition")
        .Property("name", PartReader<TransitionRef>([](Transition& t) { return t.name(); }))
        .Property("duration", PartReader<TransitionRef>([](Transition& t) { return t.duration(); }))
        .Property("playing", PartReader<TransitionRef>([](Transition& t) { return t.playing(); }))
        .Method("Play", [](const TransitionRef& t) { t.Require().Play(); })
        .Method("Play", [](const TransitionRef& t,
                           std::function<void()> onComplete) { t.Require().Play(onComplete); })
        .Method("Play", [](const TransitionRef& t, int times, double delay,
                           std::function<void()> onComplete) { t.Require().Play(times, delay, onComplete); })
        .Method("Stop", [](const TransitionRef& t) { t.Require().Stop(); })
        .Method("Stop",
                [](const TransitionRef& t, bool processCallback) { t.Require().Stop(processCallback); });

    // Takes a plain function pointer, to which the captureless lambdas below convert. Locking
    // gives a shared pointer that keeps the package alive while it is read; once the package is
    // gone each property is nil.
    auto readPackage = [](std::string (*read)(const Package&)) {
        return [read](const PackageRef& ref) -> std::optional<std::string> {
            const auto package = ref.package.lock();
            if (!package) return std::nullopt;
            return read(*package);
        };
    };
    lua::Class<PackageRef>(state, "UI", "UIPackage")
        .Static("CreateObject",
                [keeper](std::string_view packageName, std::string_view componentName) {
                    // The keeper holds the new object until it is disposed, whether or not a
                    // script puts it in a tree. A null result passes through Keep unchanged.
                    return AnyObject{keeper->Keep(Package::CreateObject(packageName, componentName))};
                })
        .Static("CreateObjectFromURL",
                [keeper](std::string_view url) {
                    return AnyObject{keeper->Keep(Package::CreateObjectFromURL(url))};
                })
        .Static("GetByName", [](std::string_view name) { return FindPackage(Package::GetByName(name)); })
        .Static("GetById", [](std::string_view id) { return FindPackage(Package::GetById(id)); })
        .Static("URL", &Package::URL)
        .Property("name", readPackage([](const Package& p) { return p.name(); }))
        .Property("id", readPackage([](const Package& p) { return p.id(); }))
        .Property("assetPath", readPackage([](const Package& p) { return p.assetPath(); }));
}

void BindTexture(lua::State& state) {
    auto read = [](auto f) {
        // Nil means the texture object no longer exists; one that still exists but was disposed
        // answers, with disposed as true.
        return [f](const TextureRef& ref) -> std::optional<std::invoke_result_t<decltype(f), UITexture&>> {
            auto texture = ref.texture.lock();
            if (!texture) return std::nullopt;
            return f(*texture);
        };
    };
    // Returns the shared pointer, not a reference: the temporary lives to the end of the calling
    // expression, so the texture cannot vanish during AddRef or Release.
    auto require = [](const TextureRef& ref) {
        auto texture = ref.texture.lock();
        if (!texture) throw std::runtime_error("the texture is gone");
        return texture;
    };
    lua::Class<TextureRef>(state, "UI", "NTexture")
        .Property("width", read([](UITexture& t) { return t.width(); }))
        .Property("height", read([](UITexture& t) { return t.height(); }))
        .Property("refCount", read([](UITexture& t) { return t.refCount(); }))
        .Property("disposed", read([](UITexture& t) { return t.disposed(); }))
        .Method("AddRef", [require](const TextureRef& ref) { require(ref)->AddRef(); })
        .Method("Release", [require](const TextureRef& ref) { require(ref)->Release(); });
}

void BindTweens(lua::State& state) {
    // The names are listed by hand: a new Ease value reaches Lua only when it is added here.
    lua::Enum<Ease>(state, "UI", "EaseType",
                    {{"Linear", Ease::Linear},
                     {"QuadIn", Ease::QuadIn},
                     {"QuadOut", Ease::QuadOut},
                     {"QuadInOut", Ease::QuadInOut},
                     {"SineIn", Ease::SineIn},
                     {"SineOut", Ease::SineOut},
                     {"SineInOut", Ease::SineInOut},
                     {"CubicIn", Ease::CubicIn},
                     {"CubicOut", Ease::CubicOut},
                     {"CubicInOut", Ease::CubicInOut}});
    // A reference with no tween reads as killed and not completed, never as still running.
    lua::Class<TweenerRef>(state, "UI", "Tweener")
        .Property("completed", [](const TweenerRef& ref) { return ref.tween && ref.tween->completed(); })
        .Property("killed", [](const TweenerRef& ref) { return !ref.tween || ref.tween->killed(); });
}

// UI.Screenshot(path) writes a picture of what the UI shows: true, or false and the error.
// UI.HasPlayer() tells whether a player can press buttons (a window is open).
void BindFrontEnd(lua::State& state) {
    lua::Class<FrontEnd>(state, "UI", "FrontEnd")
        .Static("Screenshot",
                [](const std::string& path) -> std::tuple<bool, std::optional<std::string>> {
                    std::string error;
                    // Success gives Lua true and nil, failure false and the text; without a taker
                    // that is false and "no drawing layer in this program".
                    if (FrontEnd::TakeScreenshot(path, error)) return {true, std::nullopt};
                    return {false, error};
                })
        .Static("HasPlayer", &FrontEnd::playerPresent);
    // Runs after the class is bound, because the chunk reads UI.FrontEnd and copies its two
    // functions into UI under short names.
    state.DoString("UI.Screenshot = UI.FrontEnd.Screenshot; UI.HasPlayer = UI.FrontEnd.HasPlayer",
                   "ui front end");
}

}  // namespace

// ---------------------------------------------------------------------------- [SECTION] registration

void RegisterUiBindings(lua::State& state) {
    // One keeper is made per call and shared by the Window and UIPackage bindings, so objects from
    // New and CreateObject sit in one list, and two Lua states never share one. BindObject comes
    // first, ahead of the window classes that name UIComponent as their base.
    auto keeper = std::make_shared<Keeper>();
    BindObject(state);
    BindWindows(state, keeper);
    BindValues(state, keeper);
    BindTexture(state);
    BindTweens(state);
    BindFrontEnd(state);
}

}  // namespace ui
