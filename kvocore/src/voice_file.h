#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvocore {

// What the sandbox "records": a small text file standing in for a voice message.
inline constexpr std::string_view kVoiceMessage = "kvocore sandbox voice message\n";

std::optional<std::string> ReadVoiceFile(const std::string& path);
bool WriteVoiceFile(const std::string& path, std::string_view content);

}  // namespace kvocore
