#pragma once
// Compiles a Lua source without running it, the way the game will load it, so that a syntax error is
// refused at pack time.
#include <string>
#include <string_view>

namespace pack {

// False with `error` "FILE:LINE: reason" when `source` does not compile; `file` names it in the message.
bool CheckLuaSyntax(const std::string& file, std::string_view source, std::string& error);

}  // namespace pack
