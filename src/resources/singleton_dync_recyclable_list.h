#pragma once
// SingletonDyncRecyclableList<T>: a list whose first `beUsed` elements are in use and whose others wait
// for reuse, in list order. Reset recycles everything and may drop elements from the front. Not
// synchronised.
#include <algorithm>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "resources/recyclable_interfaces.h"
#include "resources/utility_helper.h"

namespace host {

template <class T>
requires std::derived_from<T, VODAdiv::IRecyclable> && std::default_initializable<T>
class SingletonDyncRecyclableList {
  public:
    using Element = std::shared_ptr<T>;
    // Strict weak order: true when `a` goes before `b`.
    using Comparer = std::function<bool(const Element& a, const Element& b)>;

    explicit SingletonDyncRecyclableList(int capacity = 0) {
        if (capacity > 0) data.reserve(static_cast<size_t>(capacity));
    }

    // The next unused element (a new one when all are in use).
    Element Get() {
        if (static_cast<size_t>(beUsed) >= data.size()) data.push_back(std::make_shared<T>());
        return data[static_cast<size_t>(beUsed++)];
    }

    // Recycles every element; with `resetLength` ≥ 0 keeps only the last `resetLength` of them (all of
    // them when it exceeds the length). Nothing is in use afterwards.
    void Reset(int resetLength) {
        for (const Element& element : data) element->Recycle();
        if (resetLength >= 0 && static_cast<size_t>(resetLength) < data.size())
            data.erase(data.begin(), data.end() - resetLength);
        beUsed = 0;
    }

    // Sorts the elements in use; without a comparer logs and leaves the list unchanged.
    void Sort(const Comparer& comparer) {
        if (!comparer) {
            VODAdiv::UtilityHelper::LogError("SingletonDyncRecyclableList sort failed. None comparer!");
            return;
        }
        std::sort(data.begin(), data.begin() + beUsed, comparer);
    }

    // The elements in use, or none when nothing is in use.
    std::optional<std::vector<Element>> GetUsed() const {
        if (beUsed <= 0) return std::nullopt;
        return std::vector<Element>(data.begin(), data.begin() + beUsed);
    }
    Element GetFirst() const { return beUsed <= 0 ? nullptr : data.front(); }
    int BeUsedCount() const { return beUsed; }
    int Length() const { return static_cast<int>(data.size()); }

  private:
    int beUsed = 0;
    std::vector<Element> data;
};

}  // namespace host
