#pragma once
// Serialization wrappers: a list or a map in the field-by-name JSON form, for data files.
//
//   Serialization<T>     {"target": [ ... ]}
//   Serialization<K, V>  {"keys": [ ... ], "values": [ ... ]}, two arrays of equal length; `target`
//                        is the map built from them and is not written.
//
// ReadJson and WriteJson are the boundary: they return an error text instead of throwing. Reading keeps
// defaults for absent members; a member of the wrong type, key and value lists of different lengths and
// a repeated key are errors (the wrapper is left empty then). Element types convert through nlohmann's
// to_json / from_json.
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace LuaFramework {

template <class... T>
class Serialization;

template <class T>
class Serialization<T> {
  public:
    Serialization() = default;
    explicit Serialization(std::vector<T> target) : target(std::move(target)) {}
    const std::vector<T>& ToList() const { return target; }

    std::vector<T> target;
};

template <class K, class V>
class Serialization<K, V> {
  public:
    Serialization() = default;
    explicit Serialization(std::map<K, V> target) : target(std::move(target)) {}
    const std::map<K, V>& ToDictionary() const { return target; }

    // Fills `keys` and `values` from `target`, in the map's order (done before writing).
    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (const auto& [key, value] : target) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // Builds `target` from `keys` and `values` (done after reading); an error text, or empty.
    std::string OnAfterDeserialize() {
        target.clear();
        if (keys.size() != values.size())
            return "Serialization: " + std::to_string(keys.size()) + " keys but " +
                   std::to_string(values.size()) + " values";
        for (size_t i = 0; i < keys.size(); ++i)
            if (!target.emplace(keys[i], values[i]).second) {
                target.clear();
                return "Serialization: key " + nlohmann::json(keys[i]).dump() + " is repeated";
            }
        return {};
    }

    std::vector<K> keys;
    std::vector<V> values;
    std::map<K, V> target;
};

namespace detail {

// Reads `key` of `j` into `out` when present and not null.
template <class T>
void ReadMember(const nlohmann::json& j, const char* key, T& out) {
    if (const auto it = j.find(key); it != j.end() && !it->is_null()) it->get_to(out);
}

inline void RequireObject(const nlohmann::json& j) {
    if (!j.is_object())
        throw std::invalid_argument(std::string("Serialization: expected an object, found ") + j.type_name());
}

}  // namespace detail

template <class T>
void to_json(nlohmann::json& j, const Serialization<T>& s) {
    j = nlohmann::json{{"target", s.target}};
}
template <class T>
void from_json(const nlohmann::json& j, Serialization<T>& s) {
    detail::RequireObject(j);
    s.target.clear();
    detail::ReadMember(j, "target", s.target);
}

template <class K, class V>
void to_json(nlohmann::json& j, const Serialization<K, V>& s) {
    Serialization<K, V> copy(s.target);
    copy.OnBeforeSerialize();
    j = nlohmann::json{{"keys", copy.keys}, {"values", copy.values}};
}
template <class K, class V>
void from_json(const nlohmann::json& j, Serialization<K, V>& s) {
    detail::RequireObject(j);
    s.keys.clear();
    s.values.clear();
    detail::ReadMember(j, "keys", s.keys);
    detail::ReadMember(j, "values", s.values);
    if (std::string error = s.OnAfterDeserialize(); !error.empty()) throw std::invalid_argument(error);
}

// Parses `text` into `out`; an error text (and `out` reset) when the text or a member does not fit.
template <class W>
std::string ReadJson(const std::string& text, W& out) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return "Serialization: not JSON";
    try {
        json.get_to(out);
        return {};
    } catch (const std::exception& e) {
        out = W();
        return e.what();
    }
}

// The JSON text of `wrapper`; an error text in `error` (and an empty result) when an element cannot
// be written.
template <class W>
std::string WriteJson(const W& wrapper, std::string& error) {
    try {
        error.clear();
        return nlohmann::json(wrapper).dump();
    } catch (const std::exception& e) {
        error = e.what();
        return {};
    }
}

}  // namespace LuaFramework
