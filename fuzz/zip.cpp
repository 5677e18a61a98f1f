// Zip unpacking on any bytes: as a stream read in memory, and unpacked into a folder that nothing
// written may leave.
#include "assets/zip_utility.h"
#include "engine/engine_log.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::EngineLog::SetDefaultOutput(false);
        return true;
    }();
    (void)quiet;
    const std::string_view bytes = fuzz::Bytes(data, size);
    ResManager::ZipUtility::ParseZipStream(bytes);
    const auto root = fuzz::FreshScratch();
    const auto folder = root / "a" / "b" / "out";
    std::error_code ec;
    fuzz::fs::create_directories(folder, ec);
    ResManager::ZipUtility::UnZipFileByte(bytes, folder.string() + "/");
    fuzz::CheckOnlyInside(root, folder);
    return 0;
}
