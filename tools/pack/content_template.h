#pragma once
// The files of the content template (content/minimal), built into gamehost-pack so that `new` works
// wherever the program is installed.
#include <span>
#include <string_view>

namespace pack {

struct TemplateFile {
    std::string_view path;   // relative to the content folder, "/" separators
    std::string_view bytes;  // the file as it is in content/minimal
};

std::span<const TemplateFile> ContentTemplate();

}  // namespace pack
