#pragma once
// What one camera draws, back to front: the enabled renderers on active nodes whose layer the camera's
// culling mask lets through, ordered by sorting layer, then sorting order, then distance in front of the
// camera (farther first); ties keep scene order. The drawing layer paints the list in order.
#include <vector>

namespace engine {

class Camera;
class Engine;
class Node;
class Renderer;

std::vector<Renderer*> CollectDrawList(const Engine& engine, const Camera& camera);
// The same for the subtree of `root` alone (a scene object shown inside the UI); nothing when `root` is
// inactive in the hierarchy.
std::vector<Renderer*> CollectDrawList(const Node& root, const Camera& camera);

}  // namespace engine
