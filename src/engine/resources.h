#pragma once
// The application package's built-in resources (its resources/ folder): node templates instantiated by
// path without the asset system. "Effects/Hit" names resources/Effects/Hit.prefab (a path that already
// ends in ".prefab" is taken as it is). Templates are read once and kept until ClearCache. Main thread.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Engine;
class Node;
class NodeTemplate;

class Resources {
  public:
    // The folder (or "package.zip!/resources"); AppPackage::Install sets it. Empty: no resources.
    static void SetRoot(std::string root);
    static const std::string& root();

    // Null with `error` for an unsafe path (absolute, "..", "." or "\\"), a missing file or one that is not a
    // node template.
    static std::shared_ptr<NodeTemplate> LoadNodeTemplate(std::string_view path, std::string& error);
    // A new instance under `parent` (null: a root); null with `error` as above.
    static Node* Instantiate(Engine& engine, std::string_view path, Node* parent, std::string& error);
    static void ClearCache();
};

}  // namespace engine
