#pragma once
// A hash index from text to a position in one of the manifest's record lists. Open addressing over a
// flat array of 8-byte slots (part of the key's hash and the position), at most three quarters full:
// no allocation per entry and no copy of the keys. The owner hands in `keyOf(position)`, which gives
// the key of a stored position; keys are compared only when their stored hash bits match.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Strata {

class StringIndex {
  public:
    static constexpr std::int32_t kNone = -1;
    using HashFunction = std::uint64_t (*)(std::string_view);

    static std::uint64_t Hash(std::string_view key);
    // The hash of a path from the hashes of its parts before and after the last "/", so a reader that
    // knows the hash of a directory only hashes the file names. Equal to PathHash(path).
    static std::uint64_t CombinePath(std::uint64_t directoryHash, std::uint64_t fileNameHash);
    static std::uint64_t PathHash(std::string_view path);

    explicit StringIndex(HashFunction hash = &Hash) : m_hash(hash) {}
    std::uint64_t hash(std::string_view key) const { return m_hash(key); }

    // Position stored for `key`, or kNone.
    template <class KeyOf>
    std::int32_t Find(std::string_view key, KeyOf&& keyOf) const {
        if (m_slots.empty()) return kNone;
        const Slot& slot = m_slots[Probe(key, m_hash(key), keyOf)];
        return slot.position;
    }

    // Maps `key` (with its hash()) to `position`. When the key is present: replaces its position, or with
    // `replace` false keeps it and returns false.
    template <class KeyOf>
    bool Assign(std::string_view key, std::uint64_t hash, std::int32_t position, KeyOf&& keyOf,
                bool replace = true) {
        if ((m_count + 1) * 4 > m_slots.size() * 3) Grow(m_slots.empty() ? 16 : m_slots.size() * 2, keyOf);
        Slot& slot = m_slots[Probe(key, hash, keyOf)];
        if (slot.position != kNone) {
            if (replace) slot.position = position;
            return replace;
        }
        slot = {Tag(hash), position};
        ++m_count;
        return true;
    }

    // Sizes the table for `count` keys at once.
    template <class KeyOf>
    void Reserve(std::size_t count, KeyOf&& keyOf) {
        if (count * 4 > m_slots.size() * 3) Grow(std::bit_ceil(count * 4 / 3 + 1), keyOf);
    }

    // Starts fetching the slot of `hash` into the cache (for bulk inserts).
    void Prefetch(std::uint64_t hash) const {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

    void Clear() {
        m_slots.clear();
        m_count = 0;
    }
    std::size_t size() const { return m_count; }

  private:
    struct Slot {
        std::uint32_t tag;      // upper bits of the key's hash
        std::int32_t position;  // kNone marks an empty slot
    };
    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    // Slot holding `key`, or the empty slot where it would go.
    template <class KeyOf>
    std::size_t Probe(std::string_view key, std::uint64_t hash, KeyOf& keyOf) const {
        const std::size_t mask = m_slots.size() - 1;
        const std::uint32_t tag = Tag(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.position == kNone) return i;
            if (slot.tag == tag && std::string_view(keyOf(slot.position)) == key) return i;
        }
    }

    template <class KeyOf>
    void Grow(std::size_t slotCount, KeyOf& keyOf) {
        std::vector<Slot> old(slotCount, Slot{0, kNone});
        old.swap(m_slots);
        const std::size_t mask = slotCount - 1;
        for (const Slot& s : old) {
            if (s.position == kNone) continue;
            // The stored tag is the hash's upper half; the slot index needs the lower bits again.
            const std::uint64_t hash = m_hash(keyOf(s.position));
            std::size_t i = hash & mask;
            while (m_slots[i].position != kNone) i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    HashFunction m_hash;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

}  // namespace Strata
