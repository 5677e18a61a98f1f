// UI package descriptions on any text.
#include "fuzz_support.h"
#include "ui/package_reader.h"

// Passes the input to the reader straight from memory, under a fixed package path, ignoring the
// outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ui::PackageDescription description;
    std::string error;
    ui::ReadPackageDescription("Assets/Fuzz_fui", fuzz::Bytes(data, size), description, error);
    return 0;
}
