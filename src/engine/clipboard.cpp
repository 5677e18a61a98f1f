/*
 * Routes clipboard text to the installed backend, or to a string kept by the process; set and get
 * are tested separately, so a backend needs both to read back its writes.
 */
#include "engine/clipboard.h"

#include <utility>

namespace engine {
namespace {

std::string& OwnText() {
    static std::string text;
    return text;
}

Clipboard::Backend& CurrentBackend() {
    static Clipboard::Backend backend;
    return backend;
}

}  // namespace

void Clipboard::SetText(const std::string& text) {
    if (CurrentBackend().set)
        CurrentBackend().set(text);
    else
        OwnText() = text;
}

std::string Clipboard::GetText() {
    return CurrentBackend().get ? CurrentBackend().get() : OwnText();
}

void Clipboard::SetBackend(Backend backend) {
    CurrentBackend() = std::move(backend);
}

}  // namespace engine
