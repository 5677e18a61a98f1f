// The asset-bundle reader on any bytes: the index, then every object it lists with its own type.
#include "engine/asset_bundle.h"
#include "engine/bundle_index.h"
#include "engine/engine_log.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::EngineLog::SetDefaultOutput(false);
        return true;
    }();
    (void)quiet;
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromMemory(std::string(fuzz::Bytes(data, size)), "fuzz", &error);
    if (!bundle) return 0;
    const std::vector<engine::BundleEntry> entries = bundle->entries();
    for (const engine::BundleEntry& entry : entries) bundle->LoadAsset(entry.name, entry.type, &error);
    bundle->Unload(true);
    return 0;
}
