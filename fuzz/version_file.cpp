// The version file reader on any text.
#include "assets/manifest_version_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Strata::ManifestVersionFile::Parse(fuzz::Bytes(data, size));
    return 0;
}
