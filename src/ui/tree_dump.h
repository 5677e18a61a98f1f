#pragma once
// A text picture of a UI tree, one line per object, children indented by two spaces:
//
//   Root "Root" (0,0 1080x1920)
//     Window "" (0,0 1080x1920)
//       Component "资源更新界面" (0,0 1080x1920) Ctrl_Tip=0:progress
//         ProgressBar "pb" (90,1700 900x30) value=40 min=0 max=100
//         Text "title_Value" (90,1650 900x40) text="检查更新"
//
// Rectangles are in the coordinates of the tree's top (the root's, for what is shown). Then, when they
// differ from the defaults: order=, alpha=, scale=, z=; then the object's own state, the pages of a
// component's controllers and its playing transitions. Hidden objects are left out with what they hold,
// unless `includeHidden`, which marks them "hidden". For tests and the terminal front-end.
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class UIObject;

std::vector<std::string> DumpTree(const UIObject& top, bool includeHidden = false);

// `text` in double quotes, with quotes, backslashes and line breaks escaped.
std::string Quoted(std::string_view text);

}  // namespace ui
