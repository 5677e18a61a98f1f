// Scene and node-template descriptions on any text.
#include "engine/scene_description.h"
#include "fuzz_support.h"

// Gives one input to both the scene parser and the node-template parser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    std::string error;
    engine::SceneDescription scene;
    // The outcome is ignored, so text refused as a scene still reaches the template parser.
    engine::ParseScene(text, "fuzz.scene", scene, error);
    engine::NodeDescription node;
    engine::ParseNodeTemplate(text, "fuzz.prefab", node, error);
    return 0;
}
