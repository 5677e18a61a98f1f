/*
 * Turns the stored bytes of bundle objects into typed assets and releases their content on unload.
 * DecodeAsset sends the bytes through the checks of their type and returns null with an error when
 * they fail. A sprite or material comes back with only the name of its texture, and Attach
 * supplies the texture later; AssetDependencies reads the same names without building an asset.
 * The installed clip reader is the one piece of mutable state shared between calls, and it is
 * atomic because clips are decoded on worker threads.
 */
#include "engine/bundle_objects.h"

#include <array>
#include <atomic>
#include <utility>

#include "engine/main_thread.h"

namespace engine {
namespace {

// Read in both directions, by AssetTypeName and ParseAssetType. Bundle indexes store these
// strings, so changing one makes existing indexes fail to parse. A new AssetType needs a row here
// and a case in Decode.
constexpr std::array<std::pair<AssetType, const char*>, 9> kTypeNames{{
    {AssetType::Text, "text"},
    {AssetType::Texture, "texture"},
    {AssetType::Sprite, "sprite"},
    {AssetType::AudioClip, "audioClip"},
    {AssetType::NodeTemplate, "nodeTemplate"},
    {AssetType::Scene, "scene"},
    {AssetType::DataAsset, "dataAsset"},
    {AssetType::Skeleton, "skeleton"},
    {AssetType::Material, "material"},
}};

// Little-endian; the caller makes sure that four bytes exist from `at`. Each char passes through
// uint8_t because a signed one would fill the upper bits with its sign. The bytes 44 AC 00 00 give
// 0xAC44, which is 44100.
uint32_t ReadU32(std::string_view b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t ReadU16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct SpriteSource {
    std::string texture;
    Rect rect;
};

bool ParseSprite(std::string_view bytes, SpriteSource& out, std::string& error) {
    const auto j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "a sprite must be a JSON object";
        return false;
    }
    const auto texture = j.find("texture");
    if (texture == j.end() || !texture->is_string() || texture->get_ref<const std::string&>().empty()) {
        error = "a sprite needs a non-empty string \"texture\"";
        return false;
    }
    const auto rect = j.find("rect");
    if (rect == j.end() || !rect->is_array() || rect->size() != 4) {
        error = "a sprite needs \"rect\": [x, y, width, height]";
        return false;
    }
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        // Refusing negative values here is what lets Sprite::Attach compare only the right and
        // bottom edges.
        if (!(*rect)[i].is_number() || (*rect)[i].get<double>() < 0 ||
            (*rect)[i].get<double>() > kMaxImageSide) {
            error = "sprite \"rect\" values must be numbers from 0 to " + std::to_string(kMaxImageSide);
            return false;
        }
        v[i] = (*rect)[i].get<float>();
    }
    out.texture = texture->get<std::string>();
    out.rect = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

std::atomic<AudioClipReader> g_clipReader{nullptr};

bool ReadClipFormat(std::string_view bytes, AudioClip::Format& out, std::string& error) {
    const AudioClipReader reader = g_clipReader.load();
    // RIFF bytes go to the built-in parser even when a reader is installed. Without a reader all
    // bytes go there, so other formats fail with its error.
    if (bytes.substr(0, 4) == "RIFF" || !reader) return ParseWavHeader(bytes, out, error);
    return reader(bytes, out, error);
}

std::shared_ptr<AssetObject> Decode(const std::string& name, AssetType type, std::string bytes,
                                    std::string& error) {
    switch (type) {
        case AssetType::Text:
            return std::make_shared<TextAsset>(name, std::move(bytes));
        case AssetType::Texture: {
            Image image;
            if (!DecodeImage(bytes, image, error)) return nullptr;
            return std::make_shared<Texture>(name, std::move(image));
        }
        case AssetType::Sprite: {
            SpriteSource s;
            if (!ParseSprite(bytes, s, error)) return nullptr;
            return std::make_shared<Sprite>(name, std::move(s.texture), s.rect);
        }
        case AssetType::AudioClip: {
            AudioClip::Format format;
            if (!ReadClipFormat(bytes, format, error)) return nullptr;
            return std::make_shared<AudioClip>(name, std::move(bytes), format);
        }
        case AssetType::NodeTemplate: {
            NodeDescription d;
            if (!ParseNodeTemplate(bytes, name, d, error)) return nullptr;
            return std::make_shared<NodeTemplate>(name, std::move(d));
        }
        case AssetType::Scene: {
            // The parsed description is thrown away: it only shows that ParseScene accepts the
            // text, and the asset keeps the text itself.
            SceneDescription d;
            if (!ParseScene(bytes, name, d, error)) return nullptr;
            return std::make_shared<SceneAsset>(name, std::move(bytes));
        }
        case AssetType::DataAsset: {
            auto j = nlohmann::ordered_json::parse(bytes, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                error = "a data asset must be a JSON object";
                return nullptr;
            }
            return std::make_shared<DataAsset>(name, std::move(j));
        }
        case AssetType::Skeleton: {
            auto data = std::make_shared<SkeletonData>();
            if (!ParseSkeletonData(bytes, name, *data, error)) return nullptr;
            return std::make_shared<SkeletonAsset>(name, std::move(data));
        }
        case AssetType::Material: {
            Material m;
            if (!ParseMaterial(bytes, m, error)) return nullptr;
            return std::make_shared<MaterialAsset>(name, std::move(m));
        }
    }
    error = "unknown object type";
    return nullptr;
}

}  // namespace

const char* AssetTypeName(AssetType type) {
    for (const auto& [t, name] : kTypeNames)
        if (t == type) return name;
    return "unknown";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    for (const auto& [t, n] : kTypeNames)
        if (name == n) return t;
    return std::nullopt;
}

void AssetObject::Unload() {
    GAMEHOST_ASSERT_MAIN_THREAD();
    if (!isLoaded()) return;
    ReleaseContent();
    ClearHandles();
}

bool Sprite::Attach(std::shared_ptr<Texture> texture, std::string& error) {
    if (!texture || !texture->isLoaded()) {
        error = "sprite " + name() + ": texture " + m_textureName + " is not loaded";
        return false;
    }
    // A rectangle that ends exactly on the edge fits: x 64 plus width 64 is 128, which is not
    // greater than a texture width of 128. A failed check leaves the texture attached before in
    // place.
    if (m_rect.x + m_rect.width > static_cast<float>(texture->width()) ||
        m_rect.y + m_rect.height > static_cast<float>(texture->height())) {
        error = "sprite " + name() + ": its rectangle lies outside the " + std::to_string(texture->width()) +
                "x" + std::to_string(texture->height()) + " texture " + m_textureName;
        return false;
    }
    m_texture = std::move(texture);
    return true;
}

bool MaterialAsset::Attach(std::shared_ptr<Texture> texture, std::string& error) {
    // ReleaseContent resets m_material, so this test must come before the lines that read through
    // the pointer.
    if (!m_material) {
        error = "material " + name() + " was unloaded";
        return false;
    }
    if (!texture || !texture->isLoaded()) {
        error = "material " + name() + ": texture " + m_material->mainTextureName + " is not loaded";
        return false;
    }
    m_material->mainTexture = std::move(texture);
    return true;
}

void Sprite::ReleaseContent() {
    // Gives up only this sprite's share; the texture lives on while another holder keeps it.
    m_texture.reset();
    m_rect = Rect();
}

Node* NodeTemplate::Instantiate(Engine& engine, Node* parent, std::string& error) const {
    if (!isLoaded()) {
        error = name() + ": the node template was unloaded";
        return nullptr;
    }
    // The qualifier is needed because the member function hides the free Instantiate. The
    // parameter called engine does not interfere, as a name before :: is looked up only among
    // namespaces and types.
    const auto nodes = engine::Instantiate(engine, {m_description}, parent, error);
    return nodes.empty() ? nullptr : nodes.front();
}

void AudioClip::ReleaseContent() {
    // Swapping with an empty temporary gives the buffer back, where clear() would usually keep the
    // capacity.
    std::string().swap(m_bytes);
    m_format = Format();
}

void SetAudioClipReader(AudioClipReader reader) {
    g_clipReader = reader;
}

// Walks the chunks after the 12-byte header, remembers the fields of "fmt " and finishes at the
// first "data" chunk; chunks with other ids are skipped. `out` is written only on success.
bool ParseWavHeader(std::string_view b, AudioClip::Format& out, std::string& error) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
        error = "not a RIFF/WAVE file";
        return false;
    }
    uint16_t codec = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string_view id = b.substr(at, 4);
        // Held in 64 bits so that body + size cannot wrap when the stored size is close to 4 GiB.
        const uint64_t size = ReadU32(b, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) break;
            codec = ReadU16(b, body);
            channels = ReadU16(b, body + 2);
            rate = ReadU32(b, body + 4);
            blockAlign = ReadU16(b, body + 12);
            bits = ReadU16(b, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "WAV \"data\" chunk comes before its \"fmt \" chunk";
                return false;
            }
            if (body + size > b.size()) {
                error = "WAV \"data\" chunk runs past the end of the file";
                return false;
            }
            const bool known = codec == 1 || codec == 3 || codec == 0xFFFE;
            // The frame size must agree with the other fields: 2 channels of 16 bits need a
            // blockAlign of 4. Since channels and bits are not zero here, blockAlign is not zero
            // either, and the division below relies on that.
            if (!known || channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0 ||
                blockAlign != channels * (bits / 8)) {
                error = "unsupported WAV format (codec " + std::to_string(codec) + ", " +
                        std::to_string(channels) + " channels, " + std::to_string(bits) + " bits)";
                return false;
            }
            out.channels = channels;
            out.frequency = static_cast<int>(rate);
            out.bitsPerSample = bits;
            // With blockAlign 4 and a rate of 44100, a chunk of 176400 bytes gives 44100 samples
            // per channel and a length of 1 second.
            out.samples = static_cast<int64_t>(size / blockAlign);
            out.length = static_cast<double>(out.samples) / rate;
            return true;
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a body at
        // 20 with size 5 continues at 26.
        at = body + size + (size & 1);
    }
    error = haveFormat ? "WAV file has no \"data\" chunk" : "WAV file has no valid \"fmt \" chunk";
    return false;
}

std::shared_ptr<AssetObject> DecodeAsset(const std::string& name, AssetType type, std::string bytes,
                                         std::string& error) {
    std::string why;
    auto object = Decode(name, type, std::move(bytes), why);
    // Some parsers are given the name and may already start their message with it; the test keeps
    // it from appearing twice.
    if (!object) error = why.starts_with(name + ":") ? why : name + ": " + why;
    return object;
}

bool AssetDependencies(AssetType type, std::string_view bytes, std::vector<std::string>& out,
                       std::string& error) {
    out.clear();
    if (type == AssetType::Material) {
        Material m;
        if (!ParseMaterial(bytes, m, error)) return false;
        // A material may name no texture, while a sprite that parses names exactly one.
        if (!m.mainTextureName.empty()) out.push_back(m.mainTextureName);
        return true;
    }
    if (type != AssetType::Sprite) return true;
    SpriteSource s;
    if (!ParseSprite(bytes, s, error)) return false;
    out.push_back(s.texture);
    return true;
}

}  // namespace engine
