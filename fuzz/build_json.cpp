// The content build's rules file build.json on any text.
#include "build_rules.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = fuzz::FreshScratch() / "content";
    fuzz::WriteFile(folder / "build.json", fuzz::Bytes(data, size));
    pack::BuildRules rules;
    std::string error;
    pack::ReadBuildRules(folder.string(), rules, error);
    return 0;
}
