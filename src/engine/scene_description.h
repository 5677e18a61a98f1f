#pragma once
// Scenes and node templates described as JSON (see docs/scene-format.md).
//
// Parse checks the structure and reports the file and the JSON position of the first fault; Instantiate
// creates every component first and builds nothing when one of them fails, then builds the node tree and
// runs Awake/OnEnable once all fields are set.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Engine;
class Node;

struct ComponentDescription {
    std::string type;
    nlohmann::json fields = nlohmann::json::object();
};

struct NodeDescription {
    std::string name;
    bool active = true;
    int layer = 0;
    std::string tag = "Untagged";
    Vector3 position, rotation, scale = Vector3::One();
    std::vector<ComponentDescription> components;
    std::vector<NodeDescription> children;
};

struct SceneDescription {
    std::string name;
    std::vector<NodeDescription> nodes;
};

// `source` names the text in error messages (a file name or asset path).
bool ParseScene(const std::string& text, const std::string& source, SceneDescription& out,
                std::string& error);
bool ParseNodeTemplate(const std::string& text, const std::string& source, NodeDescription& out,
                       std::string& error);

// Builds the nodes under `parent` (null: as roots of the active scene). Returns the created top-level
// nodes, or an empty list with `error` set.
std::vector<Node*> Instantiate(Engine& engine, const std::vector<NodeDescription>& nodes, Node* parent,
                               std::string& error);

}  // namespace engine
