#pragma once
// The system clipboard as the editing tools use it. Without a window the text stays in the process; an
// open window puts the desktop's clipboard behind it (SetBackend) and takes it away when it closes.
// Main thread only.
#include <functional>
#include <string>

namespace engine {

class Clipboard {
  public:
    struct Backend {
        std::function<void(const std::string&)> set;
        std::function<std::string()> get;
    };

    static void SetText(const std::string& text);
    static std::string GetText();
    // Replaces the place the text goes to; an empty backend brings back the process's own.
    static void SetBackend(Backend backend);
};

}  // namespace engine
