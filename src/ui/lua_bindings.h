#pragma once
// The UI toolkit for the scripts: the module table `UI` (UI.UIObject, UI.UIComponent, UI.Window,
// UI.TextField, UI.Button, UI.Loader, UI.ProgressBar, UI.Graph, UI.NodeWrapper, UI.Loader3D, UI.Controller,
// UI.Transition, UI.UIRoot, UI.UIPackage, UI.NTexture, UI.Tweener, the enum UI.EaseType; UI.Screenshot and
// UI.HasPlayer). Library
// gamehost_ui_lua, so the toolkit itself stays free of Lua.
//
// UI objects travel as handles: once disposed (or gone with their last owner) they read nil, IsNull is
// true and calling a method is a Lua error. Objects the scripts create (UI.Window.New,
// UI.UIPackage.CreateObject) live until they are disposed or the Lua state is closed, the way objects of
// the toolkit live until disposed. Controllers, transitions and packages reach Lua as small values that
// find their target at each use: nil (reads) or a Lua error (calls) once it is gone.
#include <memory>

namespace lua {
class State;
}

namespace ui {

class Tweener;
class UITexture;

// A UI texture as the scripts see it (UI.NTexture: width, height, refCount, disposed, AddRef, Release):
// it reads nil, and its calls are Lua errors, once its last holder let it go.
struct TextureRef {
    std::weak_ptr<UITexture> texture;
};

// A tween as the scripts see it (UI.Tweener: completed, killed): Lua keeps the tween object; the tween
// engine lets go of it when it ends, and it then lets go of its callbacks.
struct TweenerRef {
    std::shared_ptr<Tweener> tween;
};

// Binds the classes in `state`. Main thread only.
void RegisterUiBindings(lua::State& state);

}  // namespace ui
