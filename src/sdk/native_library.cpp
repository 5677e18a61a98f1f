/*
 * Looks up native entry points by name in a shared library that is loaded at the first lookup.
 * Candidate files are tried in order until one loads, and its handle then serves later lookups.
 * The process-wide instance builds its candidate list once, at the first Kvocore call, so a folder
 * set after that has no effect.
 */
#include "sdk/native_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "engine/engine_log.h"

namespace Kvo {
namespace {

constexpr const char* kFileName = "libkvocore.so";

std::mutex g_folderLock;
std::string g_folder;

// With folder /a and executable /b/game the order is /a/libkvocore.so, /b/libkvocore.so,
// libkvocore.so.
std::vector<std::string> KvocoreCandidates() {
    std::vector<std::string> candidates;
    {
        std::lock_guard lock(g_folderLock);
        if (!g_folder.empty()) candidates.push_back((std::filesystem::path(g_folder) / kFileName).string());
    }
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) candidates.push_back((exe.parent_path() / kFileName).string());
    // Without a slash, dlopen searches the system's library paths, and Load skips its existence
    // check.
    candidates.push_back(kFileName);
    return candidates;
}

}  // namespace

NativeLibrary::NativeLibrary(std::vector<std::string> candidates) : m_candidates(std::move(candidates)) {}

NativeLibrary::~NativeLibrary() {
    if (m_handle) dlclose(m_handle);
}

NativeLibrary& NativeLibrary::Kvocore() {
    // Never unloaded: the library's threads may still call back while the process shuts down.
    static NativeLibrary* library = new NativeLibrary(KvocoreCandidates());
    return *library;
}

void NativeLibrary::SetKvocoreFolder(std::string folder) {
    std::lock_guard lock(g_folderLock);
    g_folder = std::move(folder);
}

// The lock also covers loading, so concurrent first lookups load once. Null means no library or no
// such symbol; a failed load is retried at the next lookup.
void* NativeLibrary::Find(const char* name) {
    std::lock_guard lock(m_lock);
    if (!m_handle && !Load()) return nullptr;
    return dlsym(m_handle, name);
}

// The caller holds m_lock.
bool NativeLibrary::Load() {
    std::string reasons;
    for (const std::string& candidate : m_candidates) {
        // A path that does not exist is skipped quietly; only real load failures are worth reporting.
        bool isPath = candidate.find('/') != std::string::npos;
        if (isPath && !std::filesystem::exists(candidate)) continue;
        // RTLD_NOW makes unresolved functions fail here, where the next candidate can still be
        // tried.
        m_handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) return true;
        if (const char* reason = dlerror()) reasons += std::string(reasons.empty() ? "" : "; ") + reason;
    }
    // Failed loads repeat with each lookup, so only the first is logged.
    if (!m_reportedLoadFailure) {
        m_reportedLoadFailure = true;
        engine::EngineLog::Warning("===-KVO.NativeLibrary cannot load " +
                                   (m_candidates.empty() ? std::string("(nothing)") : m_candidates.back()) +
                                   (reasons.empty() ? "" : ": " + reasons));
    }
    return false;
}

}  // namespace Kvo
