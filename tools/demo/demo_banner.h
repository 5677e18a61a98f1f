#pragma once
// The banner picture that the demo's web service hands out for the login window.
#include <filesystem>
#include <string>

namespace demo {

// Where the banner lies below the served folder, and its address below the server's root.
inline constexpr const char* kBannerPath = "web/banner.png";

// Draws the banner and writes it as PNG to `file`; false with `error`.
bool WriteBanner(const std::filesystem::path& file, std::string& error);

}  // namespace demo
