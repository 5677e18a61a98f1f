#pragma once
// The API reference of a state: every module (namespace table), class, constructor, method with its
// argument and result types, property, field and enum that the class binder recorded, plus the other
// globals the host added beside the plain LuaJIT libraries (found by comparing the state's globals with
// those of a fresh LuaJIT state). The output depends only on what is bound, so it can be committed and
// compared in CI.
#include <string>

namespace lua {

class State;

// The reference as a Markdown page.
std::string ApiReferenceMarkdown(State& state);

}  // namespace lua
