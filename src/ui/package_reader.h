#pragma once
// Reads a package description (JSON, docs/ui-package-format.md). Never throws: a fault gives false and an
// error that names the source and the place: "<source>: invalid JSON at byte N: ..." or
// "<source>: at /components/0/children/2/type: unknown type \"slider\"".
#include <string>
#include <string_view>

#include "ui/package_description.h"

namespace ui {

bool ReadPackageDescription(std::string_view source, std::string_view text, PackageDescription& out,
                            std::string& error);

}  // namespace ui
