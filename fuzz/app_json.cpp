// The application package's app.json on any text.
#include "engine/app_package.h"
#include "fuzz_support.h"

// Stores the input as app.json in an emptied scratch folder, then opens that folder as a package.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = fuzz::FreshScratch() / "app";
    fuzz::WriteFile(folder / "app.json", fuzz::Bytes(data, size));
    engine::AppPackage package;
    std::string error;
    // front() relies on a successful Open leaving at least one scene.
    if (engine::AppPackage::Open(folder.string(), package, error)) package.PathOf(package.scenes.front());
    return 0;
}
