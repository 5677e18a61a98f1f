/*
 * Turns JSON text into a PackageDescription in two passes: the whole text is parsed first, then
 * the readers walk the tree and copy checked values into plain structs. Each reader gets the path
 * of its JSON value, and the first broken rule throws a Fault carrying a path, which the entry
 * point turns into the error string. Order matters: textures are read before images, which look
 * them up, and item names are compared once images and components are both filled. Components
 * recurse through their children with a depth count. Keys that no reader asks for are ignored.
 */
#include "ui/package_reader.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

namespace ui {

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 64;  // nesting of children; deeper descriptions are refused, not recursed into

// Types an entry of "children" may have. One without a branch in ReadTypeFields, such as loader3D,
// gets just the common fields and the color.
const std::set<std::string, std::less<>> kChildTypes = {"text",      "image",  "loader",      "graph",
                                                        "component", "button", "progressBar", "loader3D"};
// Types that hold controllers, transitions and children, and the only ones accepted at the top
// level. Each is also in kChildTypes, so it can be nested.
const std::set<std::string, std::less<>> kComponentTypes = {"component", "button", "progressBar"};

// Thrown by value from any reader and caught in ReadPackageDescription. It does not derive from
// std::exception, so a handler for that type would miss it. An empty path means the root and is
// shown as "/".
struct Fault {
    std::string path;
    std::string message;
};

// Appends one step to a path. The root is the empty string, so Join("", "name") gives "/name" and
// not "//name".
std::string Join(const std::string& path, const std::string& key) {
    return path + "/" + key;
}
std::string Join(const std::string& path, size_t index) {
    return path + "/" + std::to_string(index);
}

// Gives null for an absent key only: a key holding JSON null is found and then fails the caller's
// type check. The pointer refers into `object` and lives no longer than it does.
const Json* Find(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& Object(const Json& value, const std::string& path) {
    if (!value.is_object()) throw Fault{path, "expected an object"};
    return value;
}

// An absent key yields a shared empty array, so callers can loop without a null test. The result
// is a reference, either to that static or into the parsed tree, and no elements are copied.
const Json::array_t& Array(const Json& object, const char* key, const std::string& path) {
    static const Json::array_t kEmpty;
    const Json* value = Find(object, key);
    if (!value) return kEmpty;
    if (!value->is_array()) throw Fault{Join(path, key), "expected an array"};
    return value->get_ref<const Json::array_t&>();
}

// The fallback stands in for an absent key, not for an empty string: an optional "" comes back as
// "". A required string must be both present and non-empty.
std::string String(const Json& object, const char* key, const std::string& path, bool required,
                   std::string fallback = {}) {
    const Json* value = Find(object, key);
    if (!value) {
        if (required) throw Fault{Join(path, key), "missing"};
        return fallback;
    }
    if (!value->is_string()) throw Fault{Join(path, key), "expected a string"};
    std::string s = value->get<std::string>();
    if (required && s.empty()) throw Fault{Join(path, key), "must not be empty"};
    return s;
}

double Number(const Json& object, const char* key, const std::string& path, double fallback) {
    const Json* value = Find(object, key);
    if (!value) return fallback;
    if (!value->is_number()) throw Fault{Join(path, key), "expected a number"};
    return value->get<double>();
}

int Integer(const Json& object, const char* key, const std::string& path, int fallback) {
    const Json* value = Find(object, key);
    if (!value) return fallback;
    // The test is on how the number was written: 2 passes, while 2.0 is stored as a floating-point
    // value and is refused.
    if (!value->is_number_integer()) throw Fault{Join(path, key), "expected an integer"};
    // Large unsigned values must be caught before the signed conversion below.
    // 18446744073709551615 would turn into -1 there and pass the range test.
    if (value->is_number_unsigned() && value->get<uint64_t>() > uint64_t{INT32_MAX})
        throw Fault{Join(path, key), "out of range"};
    const int64_t n = value->get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) throw Fault{Join(path, key), "out of range"};
    return static_cast<int>(n);
}

bool Boolean(const Json& object, const char* key, const std::string& path, bool fallback) {
    const Json* value = Find(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) throw Fault{Join(path, key), "expected true or false"};
    return value->get<bool>();
}

// An array of `minCount` to `maxCount` numbers.
std::vector<float> Numbers(const Json& value, const std::string& path, size_t minCount, size_t maxCount,
                           const char* shape) {
    // `shape` is the wording for the message. A wrong count and a wrong element give the same
    // text, and the path is that of the array, not of the element.
    if (!value.is_array() || value.size() < minCount || value.size() > maxCount)
        throw Fault{path, std::string("expected ") + shape};
    std::vector<float> out;
    for (const Json& n : value) {
        if (!n.is_number()) throw Fault{path, std::string("expected ") + shape};
        out.push_back(n.get<float>());
    }
    return out;
}

// Absence is kept apart from [0, 0] so that each caller picks its own default: ReadObject uses 0,0
// for a position, 1,1 for a scale, and leaves the size unset.
std::optional<engine::Vector2> Vec2(const Json& object, const char* key, const std::string& path) {
    const Json* value = Find(object, key);
    if (!value) return std::nullopt;
    auto v = Numbers(*value, Join(path, key), 2, 2, "[x, y]");
    return engine::Vector2{v[0], v[1]};
}

std::optional<engine::Color> ColorOf(const Json& object, const std::string& path, const char* key = "color") {
    const Json* value = Find(object, key);
    if (!value) return std::nullopt;
    auto v = Numbers(*value, Join(path, key), 3, 4, "[r, g, b] or [r, g, b, a]");
    // Three numbers mean an opaque color: [1, 0, 0] becomes 1, 0, 0 with alpha 1.
    return engine::Color{v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// The index of the word at `key` in `words`; 0 (the first word) when the key is absent.
int Choice(const Json& object, const char* key, const std::string& path,
           std::initializer_list<const char*> words) {
    const std::string word = String(object, key, path, false);
    // An empty string counts as absent too. Otherwise the result is the position in the caller's
    // list, so reordering that list changes the stored numbers: with left, center, right, "center"
    // gives 1, the same order as TextField::Align.
    if (word.empty()) return 0;
    int index = 0;
    for (const char* w : words) {
        if (word == w) return index;
        ++index;
    }
    throw Fault{Join(path, key), "unknown value \"" + word + "\""};
}

// Both kinds of slash are refused on every platform, so "atlas.png" passes while "img/atlas.png",
// "img\atlas.png" and ".." do not.
bool IsPlainFileName(const std::string& file) {
    return !file.empty() && file != "." && file != ".." && file.find_first_of("/\\") == std::string::npos;
}

ControllerDescription ReadController(const Json& value, const std::string& path) {
    Object(value, path);
    ControllerDescription c;
    c.name = String(value, "name", path, true);
    const auto& pages = Array(value, "pages", path);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].is_string()) throw Fault{Join(Join(path, "pages"), i), "expected a string"};
        c.pages.push_back(pages[i].get<std::string>());
    }
    c.selected = Integer(value, "selected", path, 0);
    // Without pages only the default 0 is accepted, since there is nothing to select. With three
    // pages the valid range is 0 to 2. The sign is tested before the upper bound, and both
    // failures give the same message.
    if (c.pages.empty() ? c.selected != 0 : c.selected < 0 || c.selected >= static_cast<int>(c.pages.size()))
        throw Fault{Join(path, "selected"), "no page " + std::to_string(c.selected)};
    return c;
}

TransitionDescription ReadTransition(const Json& value, const std::string& path) {
    Object(value, path);
    TransitionDescription t;
    t.name = String(value, "name", path, true);
    t.duration = Number(value, "duration", path, 0);
    if (t.duration < 0) throw Fault{Join(path, "duration"), "must not be negative"};
    return t;
}

// Without the key, `d` is left as it was. When the key is present the controller name is required,
// but "pages" may be missing, which leaves the page list empty.
void ReadDisplayCondition(const Json& object, const std::string& path, ObjectDescription& d) {
    const Json* value = Find(object, "visibleOn");
    if (!value) return;
    const std::string at = Join(path, "visibleOn");
    Object(*value, at);
    d.displayController = String(*value, "controller", at, true);
    const auto& pages = Array(*value, "pages", at);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i].is_number_integer()) throw Fault{Join(Join(at, "pages"), i), "expected a page index"};
        d.displayPages.push_back(pages[i].get<int>());
    }
}

// Declared ahead because ReadContent and ReadObject call each other, once per level of children.
ObjectDescription ReadObject(const Json& value, const std::string& path, bool topLevel, int depth);

// Fills the parts that only component types have. `depth` is the level of the object being filled,
// 0 for an entry of "components", and each child is read one level deeper. Array order is kept in
// all three lists.
void ReadContent(const Json& value, const std::string& path, ObjectDescription& d, int depth) {
    const auto& controllers = Array(value, "controllers", path);
    for (size_t i = 0; i < controllers.size(); ++i)
        d.controllers.push_back(ReadController(controllers[i], Join(Join(path, "controllers"), i)));
    const auto& transitions = Array(value, "transitions", path);
    for (size_t i = 0; i < transitions.size(); ++i)
        d.transitions.push_back(ReadTransition(transitions[i], Join(Join(path, "transitions"), i)));
    const auto& children = Array(value, "children", path);
    // Tested before any child is read, so the recursion is bounded by kMaxDepth. An object at
    // depth 64 is still accepted when it has no children; a single child there is a fault.
    if (!children.empty() && depth >= kMaxDepth)
        throw Fault{Join(path, "children"), "nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    for (size_t i = 0; i < children.size(); ++i)
        d.children.push_back(ReadObject(children[i], Join(Join(path, "children"), i), false, depth + 1));
}

// Needs `d.type` already set and checked. Fields that do not belong to the type are not looked at,
// so a "fontSize" on an image is neither stored nor type-checked.
void ReadTypeFields(const Json& value, const std::string& path, ObjectDescription& d) {
    d.color = ColorOf(value, path);
    if (d.type == "text") {
        d.text = String(value, "text", path, false);
        d.font = String(value, "font", path, false);
        d.fontSize = Integer(value, "fontSize", path, 0);
        d.align = Choice(value, "align", path, {"left", "center", "right"});
        d.verticalAlign = Choice(value, "verticalAlign", path, {"top", "middle", "bottom"});
        d.singleLine = Boolean(value, "singleLine", path, false);
    } else if (d.type == "image") {
        d.fillMethod = Choice(value, "fillMethod", path, {"none", "horizontal", "vertical"});
    } else if (d.type == "graph") {
        d.shape = Choice(value, "shape", path, {"rect", "ellipse", "line"});
        d.lineSize = static_cast<float>(Number(value, "lineSize", path, 0));
        d.lineColor = ColorOf(value, path, "lineColor");
    } else if (d.type == "button") {
        // Assigned only when the key is there, so `d` keeps its own initial state for an absent
        // title. The progress bar numbers below work the same way, which means their fallback of 0
        // is not used.
        if (Find(value, "title")) d.title = String(value, "title", path, false);
    } else if (d.type == "progressBar") {
        if (Find(value, "min")) d.min = Number(value, "min", path, 0);
        if (Find(value, "max")) d.max = Number(value, "max", path, 0);
        if (Find(value, "value")) d.value = Number(value, "value", path, 0);
    } else if (d.type == "loader") {
        d.url = String(value, "url", path, false);
    }
    // Stands outside the chain above because images share this field with the component types, and
    // button and progressBar have already taken a branch of their own.
    if (d.type == "image" || kComponentTypes.contains(d.type)) d.src = String(value, "src", path, false);
    if (kComponentTypes.contains(d.type))
        d.overflowHidden = Choice(value, "overflow", path, {"visible", "hidden"}) == 1;
}

// Reads an entry of "components" (`topLevel`) or of some "children" array. The type comes first
// because it decides which further fields are read, and ReadContent runs last, so an object's own
// faults are reported before those of its children.
ObjectDescription ReadObject(const Json& value, const std::string& path, bool topLevel, int depth) {
    Object(value, path);
    ObjectDescription d;
    // A child must state its type; a top-level entry without one becomes a "component". The name
    // works the other way round: required at the top level, optional for a child.
    d.type = String(value, "type", path, !topLevel, "component");
    const auto& allowed = topLevel ? kComponentTypes : kChildTypes;
    if (!allowed.contains(d.type)) throw Fault{Join(path, "type"), "unknown type \"" + d.type + "\""};
    d.name = String(value, "name", path, topLevel);
    d.position = Vec2(value, "position", path).value_or(engine::Vector2{});
    // Stays unset when absent, which differs from an explicit [0, 0]. Zero is allowed, negative
    // sides are not.
    d.size = Vec2(value, "size", path);
    if (d.size && (d.size->x < 0 || d.size->y < 0)) throw Fault{Join(path, "size"), "must not be negative"};
    d.pivot = Vec2(value, "pivot", path).value_or(engine::Vector2{});
    d.scale = Vec2(value, "scale", path).value_or(engine::Vector2{1, 1});
    d.rotation = static_cast<float>(Number(value, "rotation", path, 0));
    d.alpha = static_cast<float>(Number(value, "alpha", path, 1));
    d.visible = Boolean(value, "visible", path, true);
    d.sortingOrder = Integer(value, "sortingOrder", path, 0);
    ReadDisplayCondition(value, path, d);
    ReadTypeFields(value, path, d);
    if (kComponentTypes.contains(d.type)) ReadContent(value, path, d, depth);
    return d;
}

void ReadTextures(const Json& root, PackageDescription& out) {
    const auto& textures = Array(root, "textures", "");
    for (size_t i = 0; i < textures.size(); ++i) {
        const std::string path = Join("/textures", i);
        Object(textures[i], path);
        TextureDescription t{String(textures[i], "name", path, true),
                             String(textures[i], "file", path, true)};
        if (!IsPlainFileName(t.file)) throw Fault{Join(path, "file"), "must be a plain file name"};
        // Compares with the textures accepted so far, so of two equal names the later entry is the
        // one reported.
        for (const auto& other : out.textures)
            if (other.name == t.name) throw Fault{Join(path, "name"), "texture \"" + t.name + "\" twice"};
        out.textures.push_back(std::move(t));
    }
}

void ReadImages(const Json& root, PackageDescription& out) {
    const auto& images = Array(root, "images", "");
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string path = Join("/images", i);
        Object(images[i], path);
        PictureDescription p{
            String(images[i], "name", path, true), String(images[i], "texture", path, true), {}};
        // Needs `out.textures` complete, hence ReadTextures runs first. The match is by texture
        // name, not by file name.
        if (std::none_of(out.textures.begin(), out.textures.end(),
                         [&](const auto& t) { return t.name == p.texture; }))
            throw Fault{Join(path, "texture"), "no texture \"" + p.texture + "\""};
        // Without "rect" the member keeps its empty initial value. The origin may be negative; the
        // width and height may not.
        if (const Json* rect = Find(images[i], "rect")) {
            auto v = Numbers(*rect, Join(path, "rect"), 4, 4, "[x, y, width, height]");
            if (v[2] < 0 || v[3] < 0) throw Fault{Join(path, "rect"), "must not be negative"};
            p.rect = engine::Rect{v[0], v[1], v[2], v[3]};
        }
        out.images.push_back(std::move(p));
    }
}

void ReadDependencies(const Json& root, PackageDescription& out) {
    const auto& dependencies = Array(root, "dependencies", "");
    for (size_t i = 0; i < dependencies.size(); ++i) {
        const std::string path = Join("/dependencies", i);
        Object(dependencies[i], path);
        DependencyDescription d{String(dependencies[i], "id", path, false),
                                String(dependencies[i], "name", path, false)};
        // Either field can stand in for the other: {"name": "Common"} yields the id "Common" as
        // well. After this both are non-empty.
        if (d.id.empty() && d.name.empty()) throw Fault{path, "needs an id or a name"};
        if (d.id.empty()) d.id = d.name;
        if (d.name.empty()) d.name = d.id;
        out.dependencies.push_back(std::move(d));
    }
}

// Images and top-level components share one set of names, so an image "icon" and a component
// "icon" collide. Images go in first, so the component is the one reported. Names of nested
// children are not compared.
void CheckUniqueItems(const PackageDescription& out) {
    std::set<std::string, std::less<>> names;
    for (size_t i = 0; i < out.images.size(); ++i)
        if (!names.insert(out.images[i].name).second)
            throw Fault{Join(Join("/images", i), "name"), "item \"" + out.images[i].name + "\" twice"};
    for (size_t i = 0; i < out.components.size(); ++i)
        if (!names.insert(out.components[i].name).second)
            throw Fault{Join(Join("/components", i), "name"),
                        "item \"" + out.components[i].name + "\" twice"};
}

void ReadPackage(const Json& root, PackageDescription& out) {
    Object(root, "");
    out.name = String(root, "name", "", true);
    out.id = String(root, "id", "", false, out.name);
    // The fallback to the name covers only an absent id; an explicit "" gets through String and is
    // refused here.
    if (out.id.empty()) throw Fault{"/id", "must not be empty"};
    ReadDependencies(root, out);
    ReadTextures(root, out);
    ReadImages(root, out);
    const auto& components = Array(root, "components", "");
    for (size_t i = 0; i < components.size(); ++i)
        out.components.push_back(ReadObject(components[i], Join("/components", i), true, 0));
    CheckUniqueItems(out);
}

}  // namespace

bool ReadPackageDescription(std::string_view source, std::string_view text, PackageDescription& out,
                            std::string& error) {
    // Declared outside the try block because the second pass reads it. The first handler must
    // precede the general one, since parse_error derives from Json::exception and carries the byte
    // position.
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = std::string(source) + ": invalid JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    } catch (const Json::exception& e) {
        // Out-of-range numbers (1e400) and the like: a format error too, never an escaping exception.
        error = std::string(source) + ": invalid JSON: " + e.what();
        return false;
    }
    // Filled in a local and moved to `out` only on success, so after a failure the caller's
    // description is unchanged. On success `error` is left alone.
    PackageDescription description;
    try {
        ReadPackage(root, description);
    } catch (const Fault& fault) {
        error =
            std::string(source) + ": at " + (fault.path.empty() ? "/" : fault.path) + ": " + fault.message;
        return false;
    } catch (const Json::exception& e) {
        error = std::string(source) + ": invalid JSON: " + e.what();
        return false;
    }
    out = std::move(description);
    return true;
}

}  // namespace ui
