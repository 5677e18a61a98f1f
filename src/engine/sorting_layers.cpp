/*
 * Keeps two process-wide name lists, sorting layers and tags, and finds names in them by linear
 * search. Each setter replaces its whole list with the built-in name put first, so a layer id
 * taken before SetLayers may name a different layer afterwards. StringToHash stands apart and
 * touches neither list.
 */
#include "engine/sorting_layers.h"

#include <algorithm>

namespace engine {
namespace {

// Keeps `first` at the front and drops repeated names.
std::vector<std::string> WithFirst(const std::vector<std::string>& names, const char* first) {
    // For example {"UI", "", "Default", "UI"} with "Default" as `first` gives {"Default", "UI"};
    // the order is otherwise kept.
    std::vector<std::string> out{first};
    for (const auto& n : names)
        if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    return out;
}

std::vector<std::string>& Layers() {
    static std::vector<std::string> layers{"Default"};
    return layers;
}

std::vector<std::string>& TagList() {
    static std::vector<std::string> tags{"Untagged"};
    return tags;
}

}  // namespace

void SortingLayer::SetLayers(const std::vector<std::string>& names) {
    Layers() = WithFirst(names, "Default");
}

const std::vector<std::string>& SortingLayer::layers() {
    return Layers();
}

int SortingLayer::NameToID(std::string_view name) {
    const auto& l = Layers();
    const auto it = std::find(l.begin(), l.end(), name);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

std::string SortingLayer::IDToName(int id) {
    return IsValid(id) ? Layers()[id] : std::string();
}

bool SortingLayer::IsValid(int id) {
    return id >= 0 && static_cast<size_t>(id) < Layers().size();
}

void Tags::SetTags(const std::vector<std::string>& names) {
    TagList() = WithFirst(names, "Untagged");
}

const std::vector<std::string>& Tags::tags() {
    return TagList();
}

bool Tags::Exists(std::string_view tag) {
    const auto& t = TagList();
    return std::find(t.begin(), t.end(), tag) != t.end();
}

int32_t StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    // Unsigned, so a byte above 127 is not sign-extended and the hash does not depend on the
    // signedness of char.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // The same 32 bits, so hashes from 0x80000000 up come out negative.
    return static_cast<int32_t>(h);
}

}  // namespace engine
