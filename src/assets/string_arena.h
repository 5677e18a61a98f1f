#pragma once
// Owns the text of a manifest's paths and names in a few large blocks, so reading a manifest of 100,000
// paths costs a handful of allocations instead of one per path. Views it returns stay valid until Clear()
// or destruction; moving the arena keeps them valid.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Strata {

class StringArena {
  public:
    // Copies `text` into the arena.
    std::string_view Store(std::string_view text);
    // Stores `a` + `separator` + `b` as one text.
    std::string_view Concat(std::string_view a, char separator, std::string_view b);
    // Keeps `buffer` alive with the arena; views into it stay valid (the heap block does not move).
    std::string_view Adopt(std::string buffer);
    std::string_view Adopt(std::unique_ptr<char[]> buffer, std::size_t size);
    void Clear();

  private:
    char* Allocate(std::size_t size);

    static constexpr std::size_t kBlockSize = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::unique_ptr<std::string>> m_adopted;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

}  // namespace Strata
