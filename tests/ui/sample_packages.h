#pragma once
// Two small packages for the UI tests: "Res" (pictures) and "Update" (components that use them).
#include <string>

#include "ui_fixture.h"

namespace ui_test {

inline constexpr const char* kResPath = "Assets/UI/Res/Res";
inline constexpr const char* kUpdatePath = "Assets/UI/Update/Update";

inline const char* kResJson = R"({
  "name": "Res", "id": "res01",
  "textures": [{"name": "atlas0", "file": "atlas0.png"}],
  "images": [{"name": "bg", "texture": "atlas0", "rect": [0, 0, 2, 2]},
             {"name": "logo", "texture": "atlas0"}]
})";

// Btn_Sure is visible on page 1 of Ctrl_Tip, so it starts hidden while the controller stands on
// page 0. The button type Btn is 200 wide with the title "Button", and "ani" lasts 1.0 second;
// tests check or count on these values.
inline const char* kUpdateJson = R"({
  "name": "Update", "id": "upd01",
  "dependencies": [{"id": "res01", "name": "Res"}],
  "components": [
    {"name": "Btn", "type": "button", "size": [200, 80], "title": "Button",
     "children": [{"type": "text", "name": "title", "size": [200, 80]}]},
    {"name": "Main", "size": [1080, 1920],
     "controllers": [{"name": "Ctrl_Tip", "pages": ["progress", "tip"]}],
     "transitions": [{"name": "ani", "duration": 1.0}],
     "children": [
       {"type": "image", "name": "Image_Bg", "src": "ui://Res/bg", "size": [1080, 1920]},
       {"type": "progressBar", "name": "pb", "position": [90, 1700], "size": [900, 30], "value": 40,
        "children": [{"type": "graph", "name": "bar", "size": [900, 30]}]},
       {"type": "text", "name": "title_Value", "position": [90, 1650], "size": [900, 40], "text": "Checking"},
       {"type": "button", "name": "Btn_Sure", "src": "Btn", "position": [440, 1000], "title": "OK",
        "visibleOn": {"controller": "Ctrl_Tip", "pages": [1]}},
       {"type": "component", "name": "Com_Error", "children": [{"type": "text", "name": "Txt_Content"}]},
       {"type": "loader", "name": "logo", "url": "ui://Res/logo"},
       {"type": "image", "name": "icon", "src": "ui://Res/logo", "position": [10, 20]}
     ]}
  ]
})";

// Each key is the path joined to a suffix: "Assets/UI/Res/Res" gives "Assets/UI/Res/Res_fui", and
// its picture ends in "_atlas0.png", matching the texture's "file" entry.
inline void AddSampleAssets(MemoryAssets& assets) {
    assets.files[std::string(kResPath) + "_fui"] = kResJson;
    assets.files[std::string(kResPath) + "_atlas0.png"] = Png(4, 4);
    assets.files[std::string(kUpdatePath) + "_fui"] = kUpdateJson;
}

}  // namespace ui_test
