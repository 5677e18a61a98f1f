#pragma once
// A hash index from text to a position in one of the manifest's record lists. Open addressing over a
// flat array of 8-byte slots (the upper half of the key's hash and the position), half full when sized
// at once and at most three quarters full when grown one key at a time: no allocation per entry and no copy
// of the keys. A slot's home is found from its stored hash bits, so the table grows without reading a key
// again. The owner hands in `keyOf(position)`, which gives the key of a stored position (anything comparable
// with a std::string_view); keys are compared only when their stored hash bits match.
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
        return m_slots[Probe(Tag(m_hash(key)), [&](std::int32_t p) { return keyOf(p) == key; })].position;
    }

    // Maps `key` (with its hash()) to `position`. When the key is present: replaces its position, or with
    // `replace` false keeps it and returns false.
    template <class KeyOf>
    bool Assign(std::string_view key, std::uint64_t hash, std::int32_t position, KeyOf&& keyOf,
                bool replace = true) {
        return AssignWhere(
            hash, position, [&](std::int32_t p) { return keyOf(p) == key; }, replace);
    }

    // Assign for a key that is not at hand as one text: `isKey(position)` tells whether a stored
    // position holds the key (asked only when the stored hash bits match).
    template <class IsKey>
    bool AssignWhere(std::uint64_t hash, std::int32_t position, IsKey&& isKey, bool replace = true) {
        if ((m_count + 1) * 4 > m_slots.size() * 3) Resize(m_slots.empty() ? 16 : m_slots.size() * 2);
        return Put(Tag(hash), position, isKey, replace);
    }

    // Maps `count` keys at once, entry i with the upper half of its hash `tagOf(i)` (see Tag) and the
    // position `positionOf(i)` (kNone: leave the entry out). `sameKey(p, q)` tells whether stored
    // position p holds the key of position q; for such a key the stored position stays and
    // `onSame(p, q)` is called. The entries go in in the order of their slots, so the table is written
    // front to back rather than at random.
    template <class TagOf, class PositionOf, class SameKey, class OnSame>
    void AssignAll(std::size_t count, TagOf&& tagOf, PositionOf&& positionOf, SameKey&& sameKey,
                   OnSame&& onSame) {
        Reserve(m_count + count);
        if (m_slots.empty()) return;
        // A stable counting sort on the home slot, in runs of about 256 slots.
        const std::size_t runs = m_slots.size() / 256 + 1;
        auto runOf = [runs](std::uint32_t tag) { return (std::uint64_t{tag} * runs) >> 32; };
        std::vector<std::uint32_t> starts(runs + 1, 0);
        for (std::size_t i = 0; i < count; ++i)
            if (positionOf(i) != kNone) ++starts[runOf(tagOf(i)) + 1];
        for (std::size_t r = 0; r < runs; ++r) starts[r + 1] += starts[r];
        std::vector<Slot> sorted(starts[runs]);
        for (std::size_t i = 0; i < count; ++i)
            if (const std::int32_t position = positionOf(i); position != kNone)
                sorted[starts[runOf(tagOf(i))]++] = {tagOf(i), position};
        for (const Slot& entry : sorted) {
            Slot& slot =
                m_slots[Probe(entry.tag, [&](std::int32_t p) { return sameKey(p, entry.position); })];
            if (slot.position != kNone) {
                onSame(slot.position, entry.position);
                continue;
            }
            slot = entry;
            ++m_count;
        }
    }

    static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

    // Sizes the table for `count` keys at once, half full: short probes for keys that are not there.
    void Reserve(std::size_t count) {
        if (count * 2 > m_slots.size()) Resize(count * 2 + 1);
    }

    void Clear() {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }
    std::size_t size() const { return m_count; }

  private:
    struct Slot {
        std::uint32_t tag;      // upper bits of the key's hash
        std::int32_t position;  // kNone marks an empty slot
    };
    // The tag scaled to the table: any table size works, so the table is sized to its keys.
    std::size_t Home(std::uint32_t tag) const { return (std::uint64_t{tag} * m_slots.size()) >> 32; }

    // Slot holding the key, or the empty slot where it would go.
    template <class IsKey>
    std::size_t Probe(std::uint32_t tag, IsKey&& isKey) const {
        const std::size_t size = m_slots.size();
        for (std::size_t i = Home(tag);; i = i + 1 == size ? 0 : i + 1) {
            const Slot& slot = m_slots[i];
            if (slot.position == kNone) return i;
            if (slot.tag == tag && isKey(slot.position)) return i;
        }
    }

    template <class IsKey>
    bool Put(std::uint32_t tag, std::int32_t position, IsKey&& isKey, bool replace) {
        Slot& slot = m_slots[Probe(tag, isKey)];
        if (slot.position != kNone) {
            if (replace) slot.position = position;
            return replace;
        }
        slot = {tag, position};
        ++m_count;
        return true;
    }

    void Resize(std::size_t slotCount);

    HashFunction m_hash;
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

}  // namespace Strata
