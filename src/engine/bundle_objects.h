#pragma once
// The objects an asset bundle holds, each named by its full asset path.
//
// Objects are shared: whoever loads one keeps a std::shared_ptr, and the content (a texture's pixels, a
// clip's samples) stays in memory while any holder keeps it and its bundle has not unloaded it. Unload()
// drops the content and makes handles read as empty; the objects of a bundle unloaded with its objects
// (AssetBundle::Unload(true)) go the same way. Objects are created on any thread (decoding runs on
// workers) but read and unloaded on the main thread.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/image.h"
#include "engine/material.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scene_description.h"
#include "engine/skeleton_data.h"

namespace engine {

class Engine;
class Node;

enum class AssetType { Text, Texture, Sprite, AudioClip, NodeTemplate, Scene, DataAsset, Skeleton, Material };

// The type names of bundle indexes: "text", "texture", "sprite", "audioClip", "nodeTemplate", "scene",
// "dataAsset", "skeleton", "material".
const char* AssetTypeName(AssetType type);
std::optional<AssetType> ParseAssetType(std::string_view name);

// Objects are always made shared, so a holder of a plain pointer can ask for the shared one.
class AssetObject : public Object, public std::enable_shared_from_this<AssetObject> {
  public:
    AssetObject(std::string name, AssetType type) : m_name(std::move(name)), m_type(type) {}

    const std::string& name() const { return m_name; }
    AssetType type() const { return m_type; }
    bool isLoaded() const { return !IsDestroyed(); }
    // Drops the content and clears the handles; the object then reads as empty. Main thread.
    void Unload();

  protected:
    virtual void ReleaseContent() = 0;

  private:
    std::string m_name;
    AssetType m_type;
};

class TextAsset : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::Text;
    TextAsset(std::string name, std::string bytes)
        : AssetObject(std::move(name), kType), m_bytes(std::move(bytes)) {}
    const std::string& bytes() const { return m_bytes; }
    const std::string& text() const { return m_bytes; }

  private:
    void ReleaseContent() override { std::string().swap(m_bytes); }
    std::string m_bytes;
};

class Texture : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::Texture;
    Texture(std::string name, Image image) : AssetObject(std::move(name), kType), m_image(std::move(image)) {}
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    // RGBA, 4 bytes per pixel, rows from top to bottom; empty once unloaded.
    const std::vector<uint8_t>& pixels() const { return m_image.pixels; }
    const Image& image() const { return m_image; }

  private:
    void ReleaseContent() override { m_image = Image(); }
    Image m_image;
};

// An object drawn with a texture named by asset path: the texture is found when the object loads, in the
// object's own bundle first, then in the other loaded bundles. An empty name needs no texture.
class TextureUser {
  public:
    virtual ~TextureUser() = default;
    virtual const std::string& textureName() const = 0;
    // Sets the texture once it is loaded; false with `error` when it does not fit the object.
    virtual bool Attach(std::shared_ptr<Texture> texture, std::string& error) = 0;
};

// A rectangle of a texture, in pixels from the texture's top-left corner.
class Sprite : public AssetObject, public TextureUser {
  public:
    static constexpr AssetType kType = AssetType::Sprite;
    Sprite(std::string name, std::string textureName, Rect rect)
        : AssetObject(std::move(name), kType), m_textureName(std::move(textureName)), m_rect(rect) {}
    const std::string& textureName() const override { return m_textureName; }
    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    const Rect& rect() const { return m_rect; }
    // False with `error` when the rectangle does not fit inside the texture.
    bool Attach(std::shared_ptr<Texture> texture, std::string& error) override;

  private:
    void ReleaseContent() override;
    std::string m_textureName;
    Rect m_rect;
    std::shared_ptr<Texture> m_texture;
};

// An encoded sound (WAV, or any format the installed clip reader knows) kept as bytes; the audio layer
// decodes it when it plays. The format is read from the header when the clip is made.
class AudioClip : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::AudioClip;
    struct Format {
        int channels = 0;
        int frequency = 0;  // samples per second
        int bitsPerSample = 0;
        int64_t samples = 0;  // per channel
        double length = 0;    // seconds
    };
    AudioClip(std::string name, std::string bytes, Format format)
        : AssetObject(std::move(name), kType), m_bytes(std::move(bytes)), m_format(format) {}
    const std::string& bytes() const { return m_bytes; }
    int channels() const { return m_format.channels; }
    int frequency() const { return m_format.frequency; }
    int bitsPerSample() const { return m_format.bitsPerSample; }
    int64_t samples() const { return m_format.samples; }
    double length() const { return m_format.length; }

  private:
    void ReleaseContent() override;
    std::string m_bytes;
    Format m_format;
};

// Reads the format of a RIFF/WAVE file (PCM or IEEE float) from its "fmt " and "data" chunks.
bool ParseWavHeader(std::string_view bytes, AudioClip::Format& out, std::string& error);

// Reads the format of clip bytes that are not RIFF/WAVE (the audio layer installs one for OGG, FLAC, MP3).
// Without one, such bytes are not a clip. Install before any bundle loads; called on any thread.
using AudioClipReader = bool (*)(std::string_view bytes, AudioClip::Format& out, std::string& error);
void SetAudioClipReader(AudioClipReader reader);

class NodeTemplate : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::NodeTemplate;
    NodeTemplate(std::string name, NodeDescription description)
        : AssetObject(std::move(name), kType), m_description(std::move(description)) {}
    const NodeDescription& description() const { return m_description; }
    // Builds one node tree from the template under `parent` (null: a root). Null with `error` set when a
    // component fails or the template was unloaded. Main thread.
    Node* Instantiate(Engine& engine, Node* parent, std::string& error) const;

  private:
    void ReleaseContent() override { m_description = NodeDescription(); }
    NodeDescription m_description;
};

// A scene kept as its JSON text, checked when loaded; SceneManager::LoadSceneFromTextAsync builds it.
class SceneAsset : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::Scene;
    SceneAsset(std::string name, std::string text)
        : AssetObject(std::move(name), kType), m_text(std::move(text)) {}
    const std::string& text() const { return m_text; }

  private:
    void ReleaseContent() override { std::string().swap(m_text); }
    std::string m_text;
};

// A JSON record (an object), in document order.
class DataAsset : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::DataAsset;
    DataAsset(std::string name, nlohmann::ordered_json data)
        : AssetObject(std::move(name), kType), m_data(std::move(data)) {}
    const nlohmann::ordered_json& data() const { return m_data; }

  private:
    void ReleaseContent() override { m_data = nlohmann::ordered_json::object(); }
    nlohmann::ordered_json m_data;
};

// A skeleton description (docs/skeleton-format.md), shared by every unit made from it.
class SkeletonAsset : public AssetObject {
  public:
    static constexpr AssetType kType = AssetType::Skeleton;
    SkeletonAsset(std::string name, std::shared_ptr<const SkeletonData> data)
        : AssetObject(std::move(name), kType), m_data(std::move(data)) {}
    // Null once unloaded; units that took it keep their copy of the pointer.
    const std::shared_ptr<const SkeletonData>& data() const { return m_data; }

  private:
    void ReleaseContent() override { m_data.reset(); }
    std::shared_ptr<const SkeletonData> m_data;
};

// A material description (see ParseMaterial) with its texture attached when it names one. material() is
// the bundle's shared copy: renderers that must change it alone take a Clone.
class MaterialAsset : public AssetObject, public TextureUser {
  public:
    static constexpr AssetType kType = AssetType::Material;
    MaterialAsset(std::string name, Material material)
        : AssetObject(std::move(name), kType), m_material(std::make_shared<Material>(std::move(material))) {
        m_material->name = this->name();
    }
    const std::shared_ptr<Material>& material() const { return m_material; }
    const std::string& textureName() const override { return m_material->mainTextureName; }
    bool Attach(std::shared_ptr<Texture> texture, std::string& error) override;

  private:
    void ReleaseContent() override { m_material.reset(); }
    std::shared_ptr<Material> m_material;
};

// Turns the stored bytes of an object into the object; a sprite comes back without its texture. Any
// thread. Null with `error` set (naming the object) when the bytes are not a valid object of the type.
std::shared_ptr<AssetObject> DecodeAsset(const std::string& name, AssetType type, std::string bytes,
                                         std::string& error);
// The asset paths an object names: the texture of a sprite or of a material; nothing for the other types.
bool AssetDependencies(AssetType type, std::string_view bytes, std::vector<std::string>& out,
                       std::string& error);

}  // namespace engine
