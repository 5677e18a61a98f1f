#pragma once
// Helpers of the fuzz targets: a scratch folder per process, whole-file writes, and the check that an
// unpacker wrote nothing outside the folder it was given.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

namespace fs = std::filesystem;

// A folder of this process under the system's temporary folder, emptied before each input.
inline const fs::path& Scratch() {
    static const fs::path path = fs::temp_directory_path() / ("gamehost-fuzz-" + std::to_string(::getpid()));
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(path, ec);
        });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

inline fs::path FreshScratch() {
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    fs::create_directories(Scratch(), ec);
    return Scratch();
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Aborts (a finding) when anything below `root` lies outside `inside`, which is a folder below `root`.
inline void CheckOnlyInside(const fs::path& root, const fs::path& inside) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(inside, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path p = fs::weakly_canonical(it->path(), ec);
        const auto [end, _] = std::mismatch(base.begin(), base.end(), p.begin(), p.end());
        const bool below = end == base.end();
        const bool onTheWay = std::mismatch(p.begin(), p.end(), base.begin(), base.end()).first == p.end();
        if (!below && !onTheWay) {
            std::fprintf(stderr, "written outside %s: %s\n", base.c_str(), p.c_str());
            std::abort();
        }
    }
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
