#pragma once
// What one camera draws, back to front: the enabled renderers on active nodes whose layer the camera's
// culling mask lets through, ordered by sorting layer, then sorting order, then distance in front of the
// camera (farther first); ties keep scene order. The drawing layer paints the list in order.
#include <vector>

namespace engine {

class Camera;
class Engine;
class Renderer;

std::vector<Renderer*> CollectDrawList(const Engine& engine, const Camera& camera);

}  // namespace engine
