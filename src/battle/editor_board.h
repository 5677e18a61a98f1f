#pragma once
// EditorBoard: the editing tools' copy and paste through the system clipboard (engine::Clipboard: the
// desktop's while a window is open, else the process's own). Main thread.
#include <string>

#include "engine/clipboard.h"

namespace host {

struct EditorBoard {
    static void SetText(const std::string& str) { engine::Clipboard::SetText(str); }
    static std::string GetText() { return engine::Clipboard::GetText(); }
};

}  // namespace host
