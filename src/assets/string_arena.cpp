/*
 * Hands out text by moving a pointer through the current block and opens a new block when the rest
 * is too small. Single texts are not freed; Clear drops everything together.
 */
#include "assets/string_arena.h"

#include <algorithm>
#include <cstring>

namespace Strata {

char* StringArena::Allocate(std::size_t size) {
    if (size > m_left) {
        // With 100 bytes left, a request for 300 opens a new 262,144-byte block and the 100 stay
        // unused. A larger request than that gets a block of exactly its size.
        const std::size_t blockSize = std::max(kBlockSize, size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        m_next = m_blocks.back().get();
        m_left = blockSize;
    }
    char* p = m_next;
    m_next += size;
    m_left -= size;
    return p;
}

std::string_view StringArena::Store(std::string_view text) {
    if (text.empty()) return {};
    char* p = Allocate(text.size());
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
}

std::string_view StringArena::Concat(std::string_view a, char separator, std::string_view b) {
    const std::size_t size = a.size() + 1 + b.size();
    char* p = Allocate(size);
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    p[a.size()] = separator;
    if (!b.empty()) std::memcpy(p + a.size() + 1, b.data(), b.size());
    return {p, size};
}

std::string_view StringArena::Adopt(std::string buffer) {
    // The string object gets its own heap place because a short text may sit inside it and would
    // move when the vector grows.
    m_adopted.push_back(std::make_unique<std::string>(std::move(buffer)));
    return *m_adopted.back();
}

std::string_view StringArena::Adopt(std::unique_ptr<char[]> buffer, std::size_t size) {
    // `m_next` still points into the earlier block, so Allocate goes on filling that one.
    m_blocks.push_back(std::move(buffer));
    return {m_blocks.back().get(), size};
}

void StringArena::Clear() {
    m_blocks.clear();
    m_adopted.clear();
    m_next = nullptr;
    m_left = 0;
}

}  // namespace Strata
