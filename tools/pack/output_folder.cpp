/*
 * Puts a finished build in place by renaming folders. Begin creates a temporary sibling of the
 * target, the caller fills path(), and Commit moves the old output aside, renames the new one in
 * and then deletes the old. An empty m_temporary means the destructor has nothing to remove, which
 * holds before Begin succeeds and after Commit.
 */
#include "output_folder.h"

#include <filesystem>
#include <random>

namespace pack {
namespace fs = std::filesystem;
namespace {

// For the target "out" this gives ".out.partial-" and a random number in the same parent, so that
// putting it in place is a plain rename.
std::string Beside(const fs::path& target, const char* what) {
    std::random_device rd;
    return (target.parent_path() / ("." + target.filename().string() + what + std::to_string(rd()))).string();
}

}  // namespace

OutputFolder::~OutputFolder() {
    std::error_code ec;
    if (!m_temporary.empty()) fs::remove_all(m_temporary, ec);
}

bool OutputFolder::Begin(const std::string& target, std::string& error) {
    std::error_code ec;
    fs::path t = fs::absolute(target, ec).lexically_normal();
    // "out/" has no file name; without this step the temporary folder would land inside the
    // target.
    if (!t.has_filename()) t = t.parent_path();
    if (fs::exists(t, ec) && !fs::is_directory(t, ec)) {
        error = t.string() + ": exists and is not a folder";
        return false;
    }
    fs::create_directories(t.parent_path(), ec);
    const std::string temporary = Beside(t, ".partial-");
    if (ec || !fs::create_directory(temporary, ec)) {
        error = temporary + ": cannot create the build folder" + (ec ? ": " + ec.message() : "");
        return false;
    }
    m_target = t.string();
    m_temporary = temporary;
    return true;
}

bool OutputFolder::Commit(std::string& error) {
    std::error_code ec;
    std::string previous;
    if (fs::exists(m_target, ec)) {
        previous = Beside(m_target, ".old-");
        fs::rename(m_target, previous, ec);
        if (ec) {
            error = m_target + ": cannot move the previous output aside: " + ec.message();
            return false;
        }
    }
    fs::rename(m_temporary, m_target, ec);
    if (ec) {
        error = m_target + ": cannot put the new output in place: " + ec.message();
        std::error_code ignored;
        if (!previous.empty()) fs::rename(previous, m_target, ignored);
        return false;
    }
    m_temporary.clear();
    if (!previous.empty()) fs::remove_all(previous, ec);
    return true;
}

}  // namespace pack
