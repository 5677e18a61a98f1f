/*
 * Draws scene nodes into rectangles of the UI, each through a hidden orthographic camera kept per
 * UI object. For an entry of the draw list, Draw finds the rectangle and scale (Place), fetches or
 * creates the camera (CameraFor), points it at the node (Aim) and lets the scene painter draw
 * under a clip. Calls to Draw belong between BeginFrame and EndFrame, since EndFrame destroys the
 * cameras that no Draw has marked as used.
 */
#include "render/target_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "ui/loader_3d.h"
#include "ui/node_wrapper.h"
#include "ui/ui_component.h"

namespace render {
namespace {

// How far in front of its object a target's camera stands; it sees this far behind the object too.
constexpr float kCameraDistance = 1000;
constexpr int kMaxPixels = 4096;  // per side of a target's output

struct Placement {
    engine::Node* target = nullptr;
    ui::Affine transform;  // the rectangle's coordinates to the top's
    float width = 0, height = 0;
    float unitsPerUi = 1;  // world units per UI unit
};

// Searches backwards from just before `before`, so it finds the nearest earlier entry of the
// object; null when there is none.
const ui::DrawEntry* EntryOf(const ui::DrawList& list, size_t before, const ui::UIObject* object) {
    for (size_t i = before; i-- > 0;)
        if (list.entries[i].object == object) return &list.entries[i];
    return nullptr;
}

// Fills `out` with the node to show and the rectangle to show it in. False when the object is of
// another kind, the node is absent or inactive, or the rectangle has no area.
bool Place(const ui::DrawList& list, size_t index, Placement& out) {
    const ui::DrawEntry& entry = list.entries[index];
    const ui::UIObject& object = *entry.object;
    out.transform = entry.transform;
    out.width = object.width();
    out.height = object.height();
    if (const auto* wrapper = dynamic_cast<const ui::NodeWrapper*>(&object)) {
        out.target = wrapper->target();
        // A wrapper without a size borrows its parent's transform and size together, so the parent
        // must stand earlier in the list.
        if (out.width <= 0 || out.height <= 0) {
            const ui::DrawEntry* host = EntryOf(list, index, object.parent());
            if (!host) return false;
            out.transform = host->transform;
            out.width = host->object->width();
            out.height = host->object->height();
        }
    } else if (const auto* loader = dynamic_cast<const ui::Loader3D*>(&object)) {
        out.target = loader->target();
        const engine::Vector2 size = loader->targetSize();
        // The smaller ratio makes the whole target size fit. A 200 x 300 rectangle for a 100 x 100
        // target gives min(2, 3) = 2, so one UI unit is 0.5 world units. Without a target size the
        // factor stays 1.
        if (size.x > 0 && size.y > 0) out.unitsPerUi = 1 / std::min(out.width / size.x, out.height / size.y);
    } else {
        return false;
    }
    return out.target && out.target->activeInHierarchy() && out.width > 0 && out.height > 0 &&
           std::isfinite(out.unitsPerUi);
}

void Aim(engine::Camera& camera, const engine::Node& target, const Placement& p, int pixelWidth,
         int pixelHeight) {
    const engine::Vector3 centre = target.parent() ? target.parent()->position() : engine::Vector3{};
    engine::Node& node = camera.node();
    node.localPosition = {centre.x, centre.y, target.position().z - kCameraDistance};
    node.localEulerAngles = {};
    node.localScale = engine::Vector3::One();
    camera.orthographic = true;
    // The orthographic size is half the visible height: 300 UI units at 0.5 world units each give
    // 75.
    camera.orthographicSize = p.height * p.unitsPerUi / 2;
    camera.nearClipPlane = 0.01f;
    camera.farClipPlane = 2 * kCameraDistance;
    camera.cullingMask = -1;
    // The camera must not clear, or it would wipe out the UI already drawn beneath the object.
    camera.clearFlags = engine::Camera::ClearFlags::Nothing;
    camera.SetTargetSize(pixelWidth, pixelHeight);
}

}  // namespace

// A handle may be empty because its node is already gone, so each is tested before the node is
// destroyed.
TargetPainter::~TargetPainter() {
    for (auto& [object, target] : m_targets)
        if (engine::Node* camera = target.camera.Get()) camera->engine().Destroy(camera);
}

void TargetPainter::BeginFrame() {
    m_scene.BeginFrame();
}

void TargetPainter::EndFrame() {
    for (auto it = m_targets.begin(); it != m_targets.end();) {
        if (it->second.used) {
            // The mark is taken back here, so every target has to be drawn again in the next frame
            // to keep its camera.
            it->second.used = false;
            ++it;
            continue;
        }
        if (engine::Node* camera = it->second.camera.Get()) camera->engine().Destroy(camera);
        it = m_targets.erase(it);
    }
}

engine::Camera* TargetPainter::CameraFor(const void* object, engine::Node& target) {
    Target& t = m_targets[object];
    // A UI object may now show a node of another engine; the camera has to live in the engine
    // whose scene it draws, so the old one is replaced.
    if (t.camera && &t.camera->engine() != &target.engine()) {
        t.camera->engine().Destroy(t.camera.Get());
        t.camera.Reset();
    }
    if (!t.camera) {
        engine::Engine& engine = target.engine();
        engine::Node* node = engine.CreateNode("UI target camera");
        node->SetActive(false);  // the screen's cameras are the active ones
        engine.DontDestroyOnLoad(node);
        node->AddComponent<engine::Camera>();
        t.camera = node;
    }
    t.used = true;
    return t.camera->GetComponent<engine::Camera>();
}

bool TargetPainter::Draw(cairo_t* cr, const ui::DrawList& list, size_t index, float scale) {
    Placement p;
    if (!Place(list, index, p)) return false;
    const ui::Affine& m = p.transform;
    // The lengths of the transformed axes give the pixel density whatever the rotation: a quarter
    // turn at scale 2 has a = 0 and b = 2, which still makes 2 pixels per unit.
    const double pixelsX = std::hypot(m.a, m.b) * scale, pixelsY = std::hypot(m.c, m.d) * scale;
    const int width = std::min(static_cast<int>(std::lround(p.width * pixelsX)), kMaxPixels);
    const int height = std::min(static_cast<int>(std::lround(p.height * pixelsY)), kMaxPixels);
    if (width <= 0 || height <= 0) return false;
    engine::Camera* camera = CameraFor(list.entries[index].object, *p.target);
    if (!camera) return false;
    Aim(*camera, *p.target, p, width, height);

    const float alpha = list.entries[index].alpha;
    cairo_save(cr);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a * scale, m.b * scale, m.c * scale, m.d * scale, m.tx * scale,
                      m.ty * scale);
    // This replaces the context's matrix instead of adding to it, so `scale` must already hold the
    // whole factor from UI units to pixels.
    cairo_set_matrix(cr, &matrix);
    cairo_rectangle(cr, 0, 0, p.width, p.height);
    cairo_clip(cr);
    // Maps the camera's output back onto the rectangle, which also stretches an output cut down to
    // kMaxPixels to the full size.
    cairo_scale(cr, p.width / width, p.height / height);  // the camera's output in pixels
    // The group fades the finished picture as a whole; fading each part by itself would let parts
    // lying behind others show through.
    if (alpha < 1) cairo_push_group(cr);
    m_scene.Draw(cr, *camera, engine::CollectDrawList(*p.target, *camera));
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    return true;
}

}  // namespace render
