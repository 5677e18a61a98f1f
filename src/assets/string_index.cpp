/*
 * Hashes keys and paths to 64 bits and rebuilds the slot table when its size changes. Hash folds a
 * key in 16-byte steps and then mixes in a tail of at most 16 bytes; PathHash hashes the parts
 * around the last slash separately and joins them with CombinePath. Resize places the stored
 * entries by their tags alone. Equal hashes do not prove equal keys, so the header's Probe still
 * compares them.
 */
#include "assets/string_index.h"

#include <cstring>

namespace Strata {
namespace {

// 64 x 64 -> 128-bit multiply folded to 64 bits: the mixing step of the hash.
std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t Read64(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

constexpr std::uint64_t kSeed0 = 0xA0761D6478BD642Full;
constexpr std::uint64_t kSeed1 = 0xE7037ED1A0B428DBull;
constexpr std::uint64_t kSeed2 = 0x8EBC6AF09C88C6E3ull;

}  // namespace

// Sixteen bytes per step, in the manner of wyhash; paths share long prefixes, so every byte counts.
std::uint64_t StringIndex::Hash(std::string_view key) {
    const char* p = key.data();
    std::size_t left = key.size();
    std::uint64_t h = kSeed0 ^ (key.size() * kSeed1);
    for (; left > 16; p += 16, left -= 16) h = Fold(Read64(p) ^ kSeed1, Read64(p + 8) ^ h);
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    // Two reads that may overlap cover the whole tail without passing its end: with 10 bytes left
    // they take bytes 0 to 7 and 2 to 9, with 5 left bytes 0 to 3 and 1 to 4.
    if (left > 8) {
        a = Read64(p);
        b = Read64(p + left - 8);
    } else if (left >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, p, 4);
        std::memcpy(&y, p + left - 4, 4);
        a = x;
        b = y;
    } else if (left > 0) {
        a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
            (static_cast<std::uint64_t>(static_cast<unsigned char>(p[left / 2])) << 8) |
            static_cast<unsigned char>(p[left - 1]);
    }
    return Fold(a ^ kSeed1 ^ left, Fold(b ^ kSeed2, h ^ kSeed0));
}

std::uint64_t StringIndex::CombinePath(std::uint64_t directoryHash, std::uint64_t fileNameHash) {
    return Fold(directoryHash ^ kSeed2, fileNameHash ^ kSeed1);
}

void StringIndex::Resize(std::size_t slotCount) {
    std::vector<Slot> old(slotCount, Slot{0, kNone});
    // After the swap m_slots is the empty table of the new size, so Home already scales each tag
    // to it.
    old.swap(m_slots);
    for (const Slot& s : old) {
        if (s.position == kNone) continue;
        std::size_t i = Home(s.tag);
        while (m_slots[i].position != kNone) i = i + 1 == slotCount ? 0 : i + 1;
        m_slots[i] = s;
    }
}

std::uint64_t StringIndex::PathHash(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return CombinePath(Hash({}), Hash(path));
    return CombinePath(Hash(path.substr(0, slash)), Hash(path.substr(slash + 1)));
}

}  // namespace Strata
