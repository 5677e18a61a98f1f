/*
 * Turns JSON text into node descriptions and descriptions into live nodes. The parse functions
 * read the text with ParseJson, then walk it with ReadNode, which throws a ParseFault at the first
 * bad value; the parse function turns that into an error string. Instantiate works in three passes
 * over the whole list: Prepare creates the components, Build creates nodes and attaches them, and
 * AwakeTree runs last. A component that cannot be created therefore stops the work before the
 * engine has gained a node.
 */
#include "engine/scene_description.h"

#include <memory>

#include "engine/component_registry.h"
#include "engine/engine.h"

namespace engine {
namespace {
using json = nlohmann::json;

// Thrown by the readers and caught in ParseScene and ParseNodeTemplate, so it does not leave this
// code.
struct ParseFault {
    std::string where;  // JSON pointer of the faulty value
    std::string what;
};

// A missing or null value gives the fallback, but a value of the wrong shape throws: [1, 2] is a
// fault, not a vector with z = 0.
Vector3 ReadVector(const json& j, const std::string& where, Vector3 fallback) {
    if (j.is_null()) return fallback;
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw ParseFault{where, "expected [x, y, z]"};
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Returns a shared null for a missing key, so callers treat a missing member and an explicit null
// alike. The result is a reference into `object` and must not outlive it.
const json& Member(const json& object, const char* key) {
    static const json kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// Reads a node and, by recursion, its children. `where` is the JSON pointer of this node and grows
// on the way down, so a bad name in the third child of the first root is reported at
// /nodes/0/children/2/name. Only the name is required; other members keep the defaults of
// NodeDescription when absent.
NodeDescription ReadNode(const json& j, const std::string& where) {
    if (!j.is_object()) throw ParseFault{where, "a node must be an object"};
    NodeDescription node;
    const json& name = Member(j, "name");
    if (!name.is_string()) throw ParseFault{where + "/name", "a node needs a string \"name\""};
    node.name = name.get<std::string>();
    if (const json& a = Member(j, "active"); !a.is_null()) {
        if (!a.is_boolean()) throw ParseFault{where + "/active", "expected true or false"};
        node.active = a.get<bool>();
    }
    if (const json& l = Member(j, "layer"); !l.is_null()) {
        // A number written as 1.0 is refused too, because the parser stores it as floating point.
        if (!l.is_number_integer()) throw ParseFault{where + "/layer", "expected an integer"};
        node.layer = l.get<int>();
    }
    if (const json& t = Member(j, "tag"); !t.is_null()) {
        if (!t.is_string()) throw ParseFault{where + "/tag", "expected a string"};
        node.tag = t.get<std::string>();
    }
    node.position = ReadVector(Member(j, "position"), where + "/position", {});
    node.rotation = ReadVector(Member(j, "rotation"), where + "/rotation", {});
    node.scale = ReadVector(Member(j, "scale"), where + "/scale", Vector3::One());
    if (const json& cs = Member(j, "components"); !cs.is_null()) {
        if (!cs.is_array()) throw ParseFault{where + "/components", "expected an array"};
        for (size_t i = 0; i < cs.size(); ++i) {
            const std::string at = where + "/components/" + std::to_string(i);
            if (!cs[i].is_object() || !Member(cs[i], "type").is_string())
                throw ParseFault{at, "a component needs a string \"type\""};
            const json& fields = Member(cs[i], "fields");
            if (!fields.is_null() && !fields.is_object())
                throw ParseFault{at + "/fields", "expected an object"};
            // Absent fields become an empty object, so the component registry is handed an object
            // in every case.
            node.components.push_back(
                {cs[i]["type"].get<std::string>(), fields.is_null() ? json::object() : fields});
        }
    }
    if (const json& ch = Member(j, "children"); !ch.is_null()) {
        if (!ch.is_array()) throw ParseFault{where + "/children", "expected an array"};
        for (size_t i = 0; i < ch.size(); ++i)
            node.children.push_back(ReadNode(ch[i], where + "/children/" + std::to_string(i)));
    }
    return node;
}

// Parse errors carry a byte position, so they are caught before their base class json::exception,
// which would hide it.
bool ParseJson(const std::string& text, const std::string& source, json& out, std::string& error) {
    try {
        out = json::parse(text);
        return true;
    } catch (const json::parse_error& e) {
        error = source + ": invalid JSON at byte " + std::to_string(e.byte) + ": " + e.what();
        return false;
    } catch (const json::exception& e) {
        // Out-of-range numbers (1e400) and the like: a format error too, never an abort.
        error = source + ": invalid JSON: " + e.what();
        return false;
    }
}

// Components of one node, created before anything is attached.
struct Prepared {
    // Points into the caller's descriptions, which must stay alive and unmoved until Build has
    // run.
    const NodeDescription* description;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<Prepared> children;
};

// Creates the components of a node and its descendants without touching the engine. On failure the
// components made so far are still owned by `out` and go away with it.
bool Prepare(const NodeDescription& d, Prepared& out, std::string& error) {
    out.description = &d;
    for (const auto& c : d.components) {
        std::string e;
        auto component = ComponentRegistry::Create(c.type, c.fields, e);
        if (!component) {
            error = "node \"" + d.name + "\": " + e;
            return false;
        }
        out.components.push_back(std::move(component));
    }
    // Sized once before the recursion, so the references to the children stay valid while they are
    // filled.
    out.children.resize(d.children.size());
    for (size_t i = 0; i < d.children.size(); ++i)
        if (!Prepare(d.children[i], out.children[i], error)) return false;
    return true;
}

// Cannot report failure: everything that may fail by description was settled in Prepare. It moves
// the components out of `p`, so a Prepared can be built only once.
Node* Build(Engine& engine, Prepared& p, Node* parent) {
    const NodeDescription& d = *p.description;
    Node* node = engine.CreateNode(d.name, parent);
    node->layer = d.layer;
    node->tag = d.tag;
    node->localPosition = d.position;
    node->localEulerAngles = d.rotation;
    node->localScale = d.scale;
    for (auto& c : p.components) node->Attach(std::move(c), false);
    for (auto& child : p.children) Build(engine, child, node);
    if (!d.active) node->SetActive(false);
    return node;
}

}  // namespace

bool ParseScene(const std::string& text, const std::string& source, SceneDescription& out,
                std::string& error) {
    json j;
    if (!ParseJson(text, source, j, error)) return false;
    try {
        if (!j.is_object()) throw ParseFault{"", "a scene must be an object"};
        SceneDescription scene;
        // Unlike a node's name, the scene's name is optional, and one that is not a string is
        // ignored.
        if (const json& n = Member(j, "name"); n.is_string()) scene.name = n.get<std::string>();
        const json& nodes = Member(j, "nodes");
        if (!nodes.is_array()) throw ParseFault{"/nodes", "a scene needs a \"nodes\" array"};
        for (size_t i = 0; i < nodes.size(); ++i)
            scene.nodes.push_back(ReadNode(nodes[i], "/nodes/" + std::to_string(i)));
        // `out` is written only after the whole scene was read, so a fault leaves the caller's
        // value untouched.
        out = std::move(scene);
        return true;
    } catch (const ParseFault& f) {
        // The root's JSON pointer is the empty string, shown as "/" in the message.
        error = source + ": at " + (f.where.empty() ? "/" : f.where) + ": " + f.what;
        return false;
    } catch (const json::exception& e) {
        error = source + ": invalid JSON: " + e.what();
        return false;
    }
}

bool ParseNodeTemplate(const std::string& text, const std::string& source, NodeDescription& out,
                       std::string& error) {
    json j;
    if (!ParseJson(text, source, j, error)) return false;
    try {
        out = ReadNode(j, "");
        return true;
    } catch (const ParseFault& f) {
        error = source + ": at " + (f.where.empty() ? "/" : f.where) + ": " + f.what;
        return false;
    } catch (const json::exception& e) {
        error = source + ": invalid JSON: " + e.what();
        return false;
    }
}

std::vector<Node*> Instantiate(Engine& engine, const std::vector<NodeDescription>& nodes, Node* parent,
                               std::string& error) {
    std::vector<Prepared> prepared(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!Prepare(nodes[i], prepared[i], error)) return {};
    // All roots are built before any of them awakes, so an Awake in the first root already finds
    // the later ones in place.
    std::vector<Node*> built;
    for (auto& p : prepared) built.push_back(Build(engine, p, parent));
    // An Awake may destroy another root of this list; its handle then reads as empty and the loop
    // skips it.
    std::vector<Handle<Node>> handles(built.begin(), built.end());
    for (auto& h : handles)
        if (h) h->AwakeTree();
    return built;
}

}  // namespace engine
