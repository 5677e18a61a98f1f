/*
 * Manages one heap buffer through realloc, with the kept bytes in front and scratch space behind
 * them. Reallocate is the single place where the block changes size: Reset uses it after dropping
 * the old content, Append when text does not fit, ShrinkToFit to cut the tail.
 */
#include "assets/manifest_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

namespace Strata {

// realloc, not new[]: shrinking a large block in place hands its tail back to the system.
bool ManifestText::Reallocate(std::size_t capacity) {
    // realloc with size 0 may free the block and return null, which would look like a failure.
    const std::size_t bytes = std::max<std::size_t>(capacity, 1);
    auto* moved = static_cast<char*>(std::realloc(m_data.get(), bytes));
    if (!moved) return false;
    // realloc has already taken over the old block, so the pointer is let go without freeing it.
    static_cast<void>(m_data.release());
    m_data.reset(moved);
    m_capacity = capacity;
    return true;
}

char* ManifestText::Reset(std::size_t size) {
    Clear();
    if (size > kMaxSize || !Reallocate(size)) return nullptr;
    return m_data.get();
}

void ManifestText::Clear() {
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
}

ManifestText::Piece ManifestText::Append(std::string_view text) {
    if (text.size() > kMaxSize - m_size) throw std::length_error("manifest text over 4 GiB");
    if (m_size + text.size() > m_capacity) {
        // A piece of this text itself would move with the buffer.
        const std::less_equal<const char*> atOrBefore;
        // The copy lies outside the buffer, so the second call cannot come back here.
        if (!text.empty() && atOrBefore(m_data.get(), text.data()) &&
            atOrBefore(text.data(), m_data.get() + m_size))
            return Append(std::string(text));
        // Doubling: with a full capacity of 8192, one more byte asks for 16384.
        const std::size_t grown = std::max({m_size + text.size(), m_capacity * 2, std::size_t{4096}});
        if (!Reallocate(std::min(grown, kMaxSize))) throw std::bad_alloc();
    }
    if (!text.empty()) std::memcpy(m_data.get() + m_size, text.data(), text.size());
    const Piece piece{static_cast<std::uint32_t>(m_size), static_cast<std::uint32_t>(text.size())};
    m_size += text.size();
    return piece;
}

void ManifestText::ShrinkToFit() {
    if (m_capacity > m_size) Reallocate(m_size);
}

}  // namespace Strata
