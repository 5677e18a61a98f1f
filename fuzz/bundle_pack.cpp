// The bundle-pack unpacker on any pack: whatever it writes stays inside the pack's folder.
#include <memory>

#include "assets/unpack_binary.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto root = fuzz::FreshScratch();
    const auto folder = root / "a" / "b" / "Bundles";
    fuzz::WriteFile(folder / "fuzz.bin", fuzz::Bytes(data, size));
    Strata::UnpackBinary::MaxBandwidth = 0;
    {
        auto unpack = std::make_shared<Strata::UnpackBinary>();
        unpack->name = (folder / "fuzz.bin").string();
        unpack->Start();
        while (!unpack->isDone()) unpack->Update();
    }
    fuzz::CheckOnlyInside(root, folder);
    return 0;
}
