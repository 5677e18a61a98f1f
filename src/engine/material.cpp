/*
 * Keeps texture placements by property name and reads material descriptions from JSON. The main
 * texture's name is routed to the public fields, so the accessors and direct field writes see the
 * same values; other names live in a map. ParseMaterial fills a local material, with ReadFloats
 * checking the number arrays.
 */
#include "engine/material.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// A missing key is success and leaves `out` as the caller filled it, so the defaults must be set
// beforehand.
bool ReadFloats(const nlohmann::json& j, const char* key, size_t count, float* out, std::string& error) {
    const auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() != count) {
        error = std::string("a material's \"") + key + "\" must be an array of " + std::to_string(count) +
                " numbers";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!(*it)[i].is_number()) {
            error = std::string("a material's \"") + key + "\" must be an array of " + std::to_string(count) +
                    " numbers";
            return false;
        }
        out[i] = (*it)[i].get<float>();
    }
    return true;
}

}  // namespace

void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    if (property == kMainTexture)
        mainTextureOffset = offset;
    else
        m_other[std::string(property)].offset = offset;
}

// Looks up without inserting: an unknown name reads as a zero offset and the map stays unchanged.
Vector2 Material::GetTextureOffset(std::string_view property) const {
    if (property == kMainTexture) return mainTextureOffset;
    const auto it = m_other.find(property);
    return it == m_other.end() ? Vector2{} : it->second.offset;
}

// Setting the scale of a new name creates its entry with a zero offset.
void Material::SetTextureScale(std::string_view property, Vector2 scale) {
    if (property == kMainTexture)
        mainTextureScale = scale;
    else
        m_other[std::string(property)].scale = scale;
}

Vector2 Material::GetTextureScale(std::string_view property) const {
    if (property == kMainTexture) return mainTextureScale;
    const auto it = m_other.find(property);
    return it == m_other.end() ? Vector2{1, 1} : it->second.scale;
}

bool ParseMaterial(std::string_view text, Material& out, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "a material must be a JSON object";
        return false;
    }
    Material m;
    if (const auto t = j.find("texture"); t != j.end()) {
        if (!t->is_string()) {
            error = "a material's \"texture\" must be a string";
            return false;
        }
        m.mainTextureName = t->get<std::string>();
    }
    float color[4] = {1, 1, 1, 1}, offset[2] = {0, 0}, scale[2] = {1, 1};
    if (!ReadFloats(j, "color", 4, color, error) || !ReadFloats(j, "offset", 2, offset, error) ||
        !ReadFloats(j, "scale", 2, scale, error))
        return false;
    m.color = {color[0], color[1], color[2], color[3]};
    m.mainTextureOffset = {offset[0], offset[1]};
    m.mainTextureScale = {scale[0], scale[1]};
    // Reached only after the checks, so a failure leaves `out` untouched. Success replaces the
    // whole material, including its name, texture pointer and other placements.
    out = std::move(m);
    return true;
}

}  // namespace engine
