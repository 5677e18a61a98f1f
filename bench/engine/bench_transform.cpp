// World matrices of 10,000 nodes five levels deep with 1 % of them moving each frame: the cached update
// against recomputing every matrix, and a flat loop of matrix products as the per-node anchor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"

namespace {

constexpr int kNodes = 10000;
constexpr int kDepth = 5;
constexpr int kMoving = kNodes / 100;

// Ten roots, five children per node, level by level until 10,000 nodes (the fifth level takes the rest).
std::vector<engine::Node*> BuildScene(engine::Engine& e) {
    std::vector<engine::Node*> nodes;
    std::vector<engine::Node*> level;
    for (int i = 0; i < 10; ++i) level.push_back(e.CreateNode("root"));
    nodes = level;
    // The levels hold 10, 50, 250 and 1250 nodes, 1560 in all, which leaves 8440 for the last one.
    for (int depth = 1; depth < kDepth && static_cast<int>(nodes.size()) < kNodes; ++depth) {
        std::vector<engine::Node*> next;
        // The last level divides what is left among its parents, rounded up: (10000 - 1560 + 1249)
        // / 1250 = 7 children each. Rounding down would give 6 and fall short of kNodes.
        const int perParent =
            depth == kDepth - 1
                ? (kNodes - static_cast<int>(nodes.size()) + static_cast<int>(level.size()) - 1) /
                      static_cast<int>(level.size())
                : 5;
        // Seven children for each of 1250 parents would be 8750, so the size check stops the
        // filling at exactly 10,000 and the last parents stay without children.
        for (engine::Node* parent : level)
            for (int c = 0; c < perParent && static_cast<int>(nodes.size()) < kNodes; ++c) {
                engine::Node* n = e.CreateNode("n", parent);
                n->localPosition = {1, 0.5f, 0};
                n->localEulerAngles = {0, 0, 10};
                next.push_back(n);
                nodes.push_back(n);
            }
        level = std::move(next);
    }
    return nodes;
}

// 1 % of the nodes, drawn once with a fixed seed from all levels alike, move every frame.
std::vector<engine::Node*> PickMoving(const std::vector<engine::Node*>& nodes) {
    // Shuffling a copy and cutting it to length yields 100 different nodes. With the same build
    // order and seed, the cached and the naive benchmark move nodes at the same places in the
    // tree.
    std::vector<engine::Node*> shuffled = nodes;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));
    shuffled.resize(kMoving);
    return shuffled;
}

void Move(const std::vector<engine::Node*>& moving, float step) {
    for (engine::Node* n : moving) n->localPosition.x += step;
}

// Builds translation * rotation * scale from the node's fields. The angles are in degrees, and the
// quaternion order turns a point about Z first, then X, then Y.
glm::mat4 LocalMatrix(const engine::Node& n) {
    const glm::vec3 r =
        glm::radians(glm::vec3(n.localEulerAngles.x, n.localEulerAngles.y, n.localEulerAngles.z));
    const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    glm::mat4 m = glm::mat4_cast(q);
    // Scaling the three rotation columns equals multiplying by a scale matrix on the right,
    // without the cost of a full product.
    m[0] *= n.localScale.x;
    m[1] *= n.localScale.y;
    m[2] *= n.localScale.z;
    m[3] = glm::vec4(n.localPosition.x, n.localPosition.y, n.localPosition.z, 1);
    return m;
}

// Visits a node before its children, since each child needs the finished world matrix of its
// parent. The index is passed by reference and runs on across siblings and roots, so out needs
// room for every node visited.
void NaiveTree(const engine::Node& n, const glm::mat4& parent, glm::mat4* out, size_t& i) {
    const glm::mat4 world = parent * LocalMatrix(n);
    out[i++] = world;
    for (const auto& c : n.children()) NaiveTree(*c, world, out, i);
}

void Report(benchmark::State& state, double products) {
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The argument is the total over the whole run; dividing by the iterations gives the figure
    // for one frame.
    state.counters["products_per_frame"] = products / static_cast<double>(state.iterations());
}

void BM_WorldMatricesCached(benchmark::State& state) {
    engine::Engine e;
    const auto moving = PickMoving(BuildScene(e));
    // This first update computes the matrices outside the timed loop, so the loop measures only
    // the work that the moved nodes cause.
    engine::UpdateWorldMatrices(e);
    double products = 0;
    float step = 0.01f;
    for (auto _ : state) {
        Move(moving, step);
        // Flipping the sign moves the nodes back and forth, so positions do not drift however many
        // iterations run.
        step = -step;
        // The update returns how many matrices it recomputed. That can exceed the 100 moved nodes,
        // because a moved node changes the world matrix of everything below it.
        products += static_cast<double>(engine::UpdateWorldMatrices(e));
    }
    Report(state, products);
}
BENCHMARK(BM_WorldMatricesCached)->Unit(benchmark::kMicrosecond);

void BM_WorldMatricesNaive(benchmark::State& state) {
    engine::Engine e;
    const auto nodes = BuildScene(e);
    const auto moving = PickMoving(nodes);
    std::vector<glm::mat4> world(nodes.size());
    float step = 0.01f;
    for (auto _ : state) {
        Move(moving, step);
        step = -step;
        // The index starts over each frame, so every frame overwrites the same buffer.
        size_t i = 0;
        for (const auto& root : e.roots()) NaiveTree(*root, glm::mat4(1), world.data(), i);
        benchmark::DoNotOptimize(world.data());
    }
    Report(state, static_cast<double>(state.iterations()) * kNodes);
}
BENCHMARK(BM_WorldMatricesNaive)->Unit(benchmark::kMicrosecond);

// The anchor: one GLM matrix product per node in a flat array.
void BM_FlatMatrixProducts(benchmark::State& state) {
    // The local matrices are built before timing, so unlike the naive walk this loop pays for
    // neither quaternions nor pointer chasing.
    std::vector<glm::mat4> local(kNodes, glm::rotate(glm::mat4(1), 0.1f, glm::vec3(0, 0, 1)));
    std::vector<glm::mat4> world(kNodes);
    const glm::mat4 parent = glm::translate(glm::mat4(1), glm::vec3(1, 2, 3));
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) world[i] = parent * local[i];
        // Exposing the pointer and then clobbering memory forces the compiler to store the results
        // in every iteration; otherwise it could drop the loop.
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    Report(state, static_cast<double>(state.iterations()) * kNodes);
}
BENCHMARK(BM_FlatMatrixProducts)->Unit(benchmark::kMicrosecond);

}  // namespace
