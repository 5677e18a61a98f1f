/*
 * Checks the path from scene text to live nodes. ParseScene turns JSON into a SceneDescription,
 * Instantiate builds nodes and components from it through the ComponentRegistry, and SceneManager
 * does both for scene files. Component types must be registered before anything is instantiated,
 * so the fixture does that first. An asynchronous load moves forward only when the engine steps.
 * SceneManager's state is static, and the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/scene_description.h"
#include "engine/scene_manager.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {
using namespace engine;

// Holds one field of each kind the tests fill from JSON: number, text and vector. Awake records
// whether speed was already set, which makes the order of construction visible.
struct Spinner : Component {
    float speed = 0;
    std::string label;
    Vector3 axis;
    bool awakeSawSpeed = false;
    void Awake() override { awakeSawSpeed = speed != 0; }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This runs before each test, so the registry has to accept the same name again. The
        // strings are the keys used in the scene text.
        ComponentRegistry::Register<Spinner>("Spinner")
            .Field("speed", &Spinner::speed)
            .Field("label", &Spinner::label)
            .Field("axis", &Spinner::axis);
        SceneManager::Reset();
    }
    void TearDown() override { SceneManager::Reset(); }
    testing_support::LogCapture log;
};

// Serves both as text for the parser and as the content of a scene file. It holds one top-level
// node with an inactive child.
const char* kScene = R"({"name": "Demo", "nodes": [
  {"name": "root", "position": [1, 2, 3], "components": [
     {"type": "Spinner", "fields": {"speed": 2.5, "label": "x", "axis": [0, 1, 0]}}],
   "children": [{"name": "hidden", "active": false, "layer": 5}]}]})";

TEST_F(SceneTest, ParsesAndBuildsWithFieldsSetBeforeAwake) {
    Engine e;
    SceneDescription d;
    std::string error;
    ASSERT_TRUE(ParseScene(kScene, "demo.scene", d, error)) << error;
    // A null parent makes the nodes roots. Only the top-level nodes are returned, so the size is 1
    // although two nodes are built.
    auto nodes = Instantiate(e, d.nodes, nullptr, error);
    ASSERT_EQ(nodes.size(), 1u);
    auto* s = nodes[0]->GetComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    // Had Awake run as soon as the component was added, it would have seen speed at 0 instead of
    // 2.5.
    EXPECT_TRUE(s->awakeSawSpeed);
    EXPECT_EQ(s->label, "x");
    EXPECT_EQ(s->axis, (Vector3{0, 1, 0}));
    EXPECT_EQ(nodes[0]->localPosition, (Vector3{1, 2, 3}));
    // Find also returns an inactive child.
    Node* hidden = nodes[0]->Find("hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(hidden->layer, 5);
}

TEST_F(SceneTest, FaultsNameTheFileAndPosition) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{\"nodes\": [", "demo.scene: invalid JSON at byte 12"},
        {"[]", "demo.scene: at /: a scene must be an object"},
        {"{\"nodes\": [{\"name\": 3}]}", "demo.scene: at /nodes/0/name"},
        {"{\"nodes\": [{\"name\": \"a\", \"position\": [1]}]}", "demo.scene: at /nodes/0/position"},
        {"{\"nodes\": [{\"name\": \"a\", \"children\": [{\"name\": \"b\", \"components\": [{}]}]}]}",
         "demo.scene: at /nodes/0/children/0/components/0"},
        {"{\"nodes\": [{\"name\": \"a\", \"layer\": 1e400}]}", "demo.scene: invalid JSON"},
    };
    // Each text has one fault, and the error must give the path to it, with array indexes counted
    // from 0. The byte position counts from 1: the first text is 11 bytes long, so the missing
    // input is reported at byte 12. The number 1e400 is too large for a double and is refused as
    // invalid JSON, without a path.
    for (const auto& c : cases) {
        SceneDescription d;
        std::string error;
        EXPECT_FALSE(ParseScene(c.text, "demo.scene", d, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(SceneTest, UnknownComponentOrBadFieldBuildsNothing) {
    Engine e;
    for (
        const char* text :
        {R"({"nodes": [{"name": "a"}, {"name": "b", "components": [{"type": "Nope"}]}]})",
         R"({"nodes": [{"name": "a", "components": [{"type": "Spinner", "fields": {"speed": "fast"}}]}]})"}) {
        SceneDescription d;
        std::string error;
        // Both texts are well-formed scenes. Component types and field values are checked later,
        // by Instantiate.
        ASSERT_TRUE(ParseScene(text, "s", d, error));
        EXPECT_TRUE(Instantiate(e, d.nodes, nullptr, error).empty());
        EXPECT_FALSE(error.empty());
        // In the first text node "a" is valid and comes before the faulty "b", yet it does not
        // remain either: the build is all or nothing.
        EXPECT_TRUE(e.roots().empty());
    }
}

TEST_F(SceneTest, AsyncLoadWaitsAtActivationPointAndSingleReplacesAllButSurvivors) {
    testing_support::TempDir dir;
    SceneManager::SetBuildScenes(
        {dir.Write("scenes/First.scene", R"({"nodes": [{"name": "keep"}, {"name": "old"}]})"),
         dir.Write("scenes/Second.scene", kScene)});
    Engine e;
    ASSERT_TRUE(SceneManager::LoadScene("First", LoadSceneMode::Single));
    // Only "keep" is marked to survive; "old" shows what happens to an unmarked node.
    e.DontDestroyOnLoad(e.FindNode("keep"));

    auto op = SceneManager::LoadSceneAsync("Assets/Scenes/Second.scene", LoadSceneMode::Single);
    // Set before the first Step, so that the load cannot activate before the test has looked at
    // the waiting state.
    op->allowSceneActivation = false;
    bool completed = false;
    op->completed = [&](SceneLoad& l) { completed = l.error().empty(); };
    for (int i = 0; i < 3; ++i) e.Step(0.1);
    // A load held back stops at 0.9 and is not done, however many frames pass. The old scene stays
    // complete until activation.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(e.FindNode("old"), nullptr);
    op->allowSceneActivation = true;
    e.Step(0.1);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    EXPECT_EQ(op->scene().name, "Demo");
    // The scene reports the path it was asked for, not that of the temporary file it was read
    // from.
    EXPECT_EQ(op->scene().path, "Assets/Scenes/Second.scene");
    EXPECT_EQ(e.FindNode("old"), nullptr);
    EXPECT_NE(e.FindNode("keep"), nullptr);
    EXPECT_NE(e.FindNode("root"), nullptr);

    // Additive loading leaves the nodes of the earlier scene alone, so both scenes are listed.
    ASSERT_TRUE(SceneManager::LoadScene("First", LoadSceneMode::Additive));
    EXPECT_NE(e.FindNode("root"), nullptr);
    EXPECT_EQ(SceneManager::loadedScenes().size(), 2u);
}

TEST_F(SceneTest, MissingSceneFailsWithALogLine) {
    Engine e;
    // No Step is needed: the failed load comes back already done and carries its error, so callers
    // can check it like any other.
    auto op = SceneManager::LoadSceneAsync("Nowhere", LoadSceneMode::Single);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->error().empty());
    EXPECT_TRUE(log.Has("Nowhere"));
}

}  // namespace
