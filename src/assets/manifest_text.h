#pragma once
// The bytes a manifest keeps: the directory and file names of its paths, moved to the front of the file's
// own buffer as the file is read (the rest of the file is given back afterwards), and the paths the
// content build adds. Pieces are addressed by offset, so the buffer may move when it grows or shrinks;
// views stay valid until the next Append, Reset or ShrinkToFit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace Strata {

class ManifestText {
  public:
    struct Piece {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    // Offsets are 32-bit: the text of one manifest stays below 4 GiB.
    static constexpr std::size_t kMaxSize = UINT32_MAX;

    // Drops everything and returns `size` bytes of uninitialised space to read a file into; none of it
    // is kept yet. Null when `size` is over kMaxSize or the memory is not there.
    char* Reset(std::size_t size);
    void Clear();

    // Moves `text`, which lies in the buffer at or after the kept bytes, to the end of the kept bytes.
    Piece Keep(std::string_view text) {
        char* end = m_data.get() + m_size;
        if (!text.empty() && text.data() != end) std::memmove(end, text.data(), text.size());
        const Piece piece{static_cast<std::uint32_t>(m_size), static_cast<std::uint32_t>(text.size())};
        m_size += text.size();
        return piece;
    }
    // Copies `text` to the end of the kept bytes, growing the buffer. Throws std::length_error past
    // kMaxSize.
    Piece Append(std::string_view text);
    // Gives back the space after the kept bytes.
    void ShrinkToFit();

    std::string_view View(Piece piece) const { return {m_data.get() + piece.offset, piece.size}; }
    std::size_t size() const { return m_size; }

  private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    bool Reallocate(std::size_t capacity);

    std::unique_ptr<char, Free> m_data;
    std::size_t m_size = 0;  // kept bytes
    std::size_t m_capacity = 0;
};

}  // namespace Strata
