#pragma once
// How a renderer colours what it draws: a main texture with its offset and scale (the "_MainTex"
// properties that line effects scroll) and a colour. Renderers share a material through a shared_ptr, so
// a change shows on every renderer that uses it; Clone makes one a renderer can change alone.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {

class Texture;

// Made shared (make_shared, Clone, a loaded description), so a plain pointer can give the shared one.
class Material : public std::enable_shared_from_this<Material> {
  public:
    static constexpr std::string_view kMainTexture = "_MainTex";

    std::string name;
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> mainTexture;
    std::string mainTextureName;  // the texture's asset path, when it came from a description
    Vector2 mainTextureOffset;
    Vector2 mainTextureScale{1, 1};

    // Texture properties by name; "_MainTex" is the main texture's.
    void SetTextureOffset(std::string_view property, Vector2 offset);
    Vector2 GetTextureOffset(std::string_view property) const;
    void SetTextureScale(std::string_view property, Vector2 scale);
    Vector2 GetTextureScale(std::string_view property) const;

    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  private:
    struct Placement {
        Vector2 offset;
        Vector2 scale{1, 1};
    };
    std::map<std::string, Placement, std::less<>> m_other;
};

// Reads a material description: {"texture": "<asset path>", "color": [r, g, b, a], "offset": [u, v],
// "scale": [u, v]}, every member optional. False with `error` when a member has the wrong shape.
bool ParseMaterial(std::string_view text, Material& out, std::string& error);

}  // namespace engine
