#pragma once
// The update windows' UI packages as the start-up tests serve them: the resource package "资源_游戏更新"
// with its atlas, and "游戏更新" with the components, children and controllers the host addresses.
#include <map>
#include <string>

#include "startup/start_up_wnd_manager.h"
#include "ui/ui_fixture.h"

namespace startup_test {

inline const char* kResUpdateJson = R"({
  "name": "资源_游戏更新", "id": "res_update",
  "textures": [{"name": "atlas0", "file": "atlas0.png"}],
  "images": [{"name": "frame", "texture": "atlas0"}]
})";

// The four update components with the children and controllers the host addresses.
inline const char* kUpdateJson = R"({
  "name": "游戏更新", "id": "update",
  "components": [
    {"name": "Btn", "type": "button", "size": [200, 80],
     "children": [{"type": "text", "name": "title", "size": [200, 80]}]},
    {"name": "资源更新界面", "size": [1080, 1920],
     "controllers": [{"name": "Ctrl_Tip", "pages": ["progress", "tip"]},
                     {"name": "Ctrl_BtnType", "pages": ["one", "two"]}],
     "children": [
       {"type": "loader", "name": "Image_Bg", "size": [1080, 1920]},
       {"type": "image", "name": "frame", "src": "ui://资源_游戏更新/frame"},
       {"type": "progressBar", "name": "pb", "size": [900, 30], "max": 100,
        "children": [{"type": "graph", "name": "bar", "size": [900, 30]}]},
       {"type": "text", "name": "title_Value"},
       {"type": "text", "name": "Txt_Title"},
       {"type": "text", "name": "Txt_Tip"},
       {"type": "button", "name": "Btn_Sure", "src": "Btn"},
       {"type": "button", "name": "Btn_Sure1", "src": "Btn"},
       {"type": "button", "name": "Btn_Cancel", "src": "Btn", "title": "Cancel"}
     ]},
    {"name": "更新提示界面", "size": [800, 500],
     "controllers": [{"name": "Ctrl_ExistError", "pages": ["none", "error"]},
                     {"name": "Ctrl_BtnType", "pages": ["one", "two"]}],
     "children": [
       {"type": "text", "name": "Txt_Title"},
       {"type": "text", "name": "Txt_Tip"},
       {"type": "button", "name": "Btn_Sure", "src": "Btn"},
       {"type": "button", "name": "Btn_Sure1", "src": "Btn"},
       {"type": "button", "name": "Btn_Cancel", "src": "Btn"},
       {"type": "button", "name": "Btn_Tip", "src": "Btn", "title": "?"}
     ]},
    {"name": "错误信息界面", "size": [800, 500],
     "children": [
       {"type": "text", "name": "Txt_Title"},
       {"type": "button", "name": "Btn_Sure", "src": "Btn"},
       {"type": "component", "name": "Com_Error", "children": [{"type": "text", "name": "Txt_Content"}]}
     ]},
    {"name": "更新确认界面", "size": [800, 500],
     "children": [
       {"type": "text", "name": "Txt_Title"},
       {"type": "text", "name": "Txt_Tip"},
       {"type": "button", "name": "Btn_Sure", "src": "Btn"}
     ]}
  ]
})";

// Both packages' files by asset path, for a UI asset source.
inline std::map<std::string, std::string> UpdatePackageFiles() {
    using host::StartUpWndManager;
    // Keys are the package path plus "_fui" for the description and "_" plus the file name for a
    // texture. The map comes back by value, so a test can add or remove entries without affecting
    // another.
    return {{StartUpWndManager::kResUpdatePath + "_fui", kResUpdateJson},
            {StartUpWndManager::kResUpdatePath + "_atlas0.png", ui_test::Png(2, 2)},
            {StartUpWndManager::kUpdatePath + "_fui", kUpdateJson}};
}

}  // namespace startup_test
