#pragma once
// A native library loaded at run time with dlopen, and the lookup of its entry points by name.
//
// The SDK bridge never links kvocore: Kvocore() finds libkvocore.so in the folder set with
// SetKvocoreFolder, then next to the executable, then on the loader's own search path. A library that
// cannot be loaded is tried again at the next lookup, so every entry point of it reads as missing until then.
// Threads: any; lookups are serialised.
#include <mutex>
#include <string>
#include <vector>

namespace Kvo {

class NativeLibrary {
  public:
    // Loads the first of `candidates` that opens: paths, or a bare file name for the loader's search.
    explicit NativeLibrary(std::vector<std::string> candidates);
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    // The platform SDK's library; lives for the whole process.
    static NativeLibrary& Kvocore();
    // A folder searched first for libkvocore.so. Takes effect only before Kvocore() is first used.
    static void SetKvocoreFolder(std::string folder);

    // Address of the entry point `name`, or null when the library or the entry point is missing.
    void* Find(const char* name);

  private:
    bool Load();

    std::mutex m_lock;
    std::vector<std::string> m_candidates;
    void* m_handle = nullptr;
    bool m_reportedLoadFailure = false;
};

}  // namespace Kvo
