/*
 * Loads node templates by relative path below one root folder and keeps the decoded ones in a
 * process-wide cache. Instantiate goes through LoadNodeTemplate, which checks the path, then the
 * cache, and only then reads and decodes the file. SetRoot has to come first, since loads fail
 * while the root is empty.
 */
#include "engine/resources.h"

#include <map>

#include "engine/bundle_objects.h"
#include "engine/file_layer.h"

namespace engine {
namespace {

struct State {
    std::string root;
    std::map<std::string, std::shared_ptr<NodeTemplate>, std::less<>> templates;
};

State& S() {
    static State state;
    return state;
}

// Relative, "/"-separated, without empty, "." or ".." steps and without "\\".
bool IsSafe(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
    size_t from = 0;
    while (true) {
        const size_t cut = path.find('/', from);
        // "Effects/Hit" gives the steps "Effects" and "Hit"; "Effects/" gives an empty last step
        // and is refused.
        const std::string_view step = path.substr(from, cut == std::string_view::npos ? cut : cut - from);
        if (step.empty() || step == "." || step == "..") return false;
        if (cut == std::string_view::npos) return true;
        from = cut + 1;
    }
}

}  // namespace

void Resources::SetRoot(std::string root) {
    S().root = std::move(root);
    // Cache keys are relative to the root, so templates from the old root would otherwise answer
    // for the new one.
    S().templates.clear();
}

const std::string& Resources::root() {
    return S().root;
}

std::shared_ptr<NodeTemplate> Resources::LoadNodeTemplate(std::string_view path, std::string& error) {
    if (!IsSafe(path)) {
        error = "resources: unsafe path \"" + std::string(path) + "\"";
        return nullptr;
    }
    std::string file(path);
    // Completing the name before the lookup lets "Effects/Hit" and "Effects/Hit.prefab" share one
    // cache entry.
    if (!file.ends_with(".prefab")) file += ".prefab";
    if (auto it = S().templates.find(file); it != S().templates.end()) return it->second;
    if (S().root.empty()) {
        error = "resources: no application package holds built-in resources (" + file + ")";
        return nullptr;
    }
    std::string bytes;
    if (!FileLayer::ReadAll(S().root + "/" + file, bytes, &error)) return nullptr;
    auto object = DecodeAsset("resources/" + file, AssetType::NodeTemplate, std::move(bytes), error);
    if (!object) return nullptr;
    auto nodeTemplate = std::static_pointer_cast<NodeTemplate>(object);
    // Only a successful load is stored, so a failed path is tried again on the next call.
    S().templates.emplace(file, nodeTemplate);
    return nodeTemplate;
}

Node* Resources::Instantiate(Engine& engine, std::string_view path, Node* parent, std::string& error) {
    const auto nodeTemplate = LoadNodeTemplate(path, error);
    return nodeTemplate ? nodeTemplate->Instantiate(engine, parent, error) : nullptr;
}

void Resources::ClearCache() {
    S().templates.clear();
}

}  // namespace engine
