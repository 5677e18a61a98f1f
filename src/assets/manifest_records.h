#pragma once
// The records of a manifest and their one-line text forms:
//   AssetInfo   "{id},{bundle}"
//   BundleInfo  "{id},{name},{crc},{size},{asset ids joined by |},{dependency ids joined by |}"
//   GroupInfo   "{name},{bundle ids joined by |}"
// Deserialize returns an error text for a line that cannot be read (empty on success).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

class ISerializable {
  public:
    virtual ~ISerializable() = default;
    virtual std::string Deserialize(std::string_view line) = 0;
    virtual std::string Serialize() const = 0;
};

class AssetInfo final : public ISerializable {
  public:
    AssetInfo() = default;
    AssetInfo(std::int32_t bundleId, std::int32_t pathId) : bundle(bundleId), id(pathId) {}

    std::int32_t bundle = 0;  // id of the bundle that holds the asset
    std::int32_t id = 0;      // path id: index into the manifest's path list

    std::string Deserialize(std::string_view line) override;
    std::string Serialize() const override;
};

class BundleInfo final : public ISerializable {
  public:
    std::vector<std::int32_t> assets;  // ids of the assets packed in the bundle
    std::uint32_t crc = 0;             // CRC-32 of the bundle file
    std::vector<std::int32_t> deps;    // ids of the bundles this one depends on
    std::int32_t id = 0;
    std::string name;  // file name, relative to the data folders
    std::uint64_t size = 0;

    std::string Deserialize(std::string_view line) override;
    std::string Serialize() const override;
};

class GroupInfo final : public ISerializable {
  public:
    std::vector<std::int32_t> bundles;
    std::string name;

    std::string Deserialize(std::string_view line) override;
    std::string Serialize() const override;
};

}  // namespace Strata
