/*
 * Turns the text form of a fault into a Fault and decides, request by request, which stored fault
 * applies. ParseFault splits the text at commas and hands each item to ApplyKey, which converts
 * and range-checks the value. A FaultSet then keeps the faults as rules with counters per path, so
 * what Take returns depends on the earlier requests for that path as well as on the path itself.
 * One mutex guards both rules and counters.
 */
#include "devserver/faults.h"

#include <charconv>

namespace devserver {
namespace {

// std::from_chars takes no leading plus, so one is removed first and "+5" reads as 5. The whole
// text must be used up: "12k" fails, though out may then already hold 12.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// A key given without "=" arrives here with an empty value, so "html" means the same as "html=1".
bool ParseFlag(std::string_view value, bool& out) {
    if (value.empty() || value == "1" || value == "true") {
        out = true;
        return true;
    }
    if (value == "0" || value == "false") {
        out = false;
        return true;
    }
    return false;
}

// A key that belongs to the other kind of service fails its web test, falls through to the last
// branch and is reported as unknown.
std::string ApplyKey(std::string_view key, std::string_view value, bool web, Fault& fault) {
    bool ok = false;
    if (key == "path") {
        fault.pathPrefix = std::string(value);
        ok = true;
    } else if (key == "times") {
        ok = ParseNumber(value, fault.times) && fault.times >= 0;
    } else if (key == "after") {
        ok = ParseNumber(value, fault.after) && fault.after >= 0;
    } else if (!web && key == "replace") {
        fault.replaceWith = std::string(value);
        ok = !value.empty();
    } else if (!web && key == "range-start") {
        uint64_t start = 0;
        ok = ParseNumber(value, start);
        if (ok) fault.rangeStart = start;
    } else if (!web && key == "html") {
        ok = ParseFlag(value, fault.htmlPage);
    } else if (key == "drop") {
        uint64_t bytes = 0;
        ok = ParseNumber(value, bytes);
        if (ok) fault.dropAfterBytes = bytes;
    } else if (key == "length-delta") {
        ok = ParseNumber(value, fault.lengthDelta);
    } else if (key == "rate") {
        // Zero is refused because a stored rate of 0 means no limit.
        ok = ParseNumber(value, fault.rateBytesPerSecond) && fault.rateBytesPerSecond > 0;
    } else if (key == "status") {
        ok = ParseNumber(value, fault.status) && fault.status >= 100 && fault.status <= 599;
    } else if (key == "delay") {
        ok = ParseNumber(value, fault.delayMs) && fault.delayMs >= 0;
    } else if (web && key == "code") {
        int code = 0;
        ok = ParseNumber(value, code);
        if (ok) fault.code = code;
    } else if (web && key == "empty") {
        ok = ParseFlag(value, fault.emptyBody);
    } else if (web && key == "zip") {
        ok = ParseFlag(value, fault.zipBody);
    } else {
        return "unknown fault key \"" + std::string(key) + "\"";
    }
    return ok ? "" : "bad value \"" + std::string(value) + "\" for fault key \"" + std::string(key) + "\"";
}

}  // namespace

std::string ParseFault(std::string_view text, bool web, Fault& out) {
    // Items collect in a local fault, so out is untouched on error. "path=/a,times=2,html" passes
    // through ApplyKey three times; a repeated key overwrites the earlier value.
    Fault fault;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) continue;
        size_t equals = item.find('=');
        std::string_view key = item.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        if (std::string error = ApplyKey(key, value, web, fault); !error.empty()) return error;
    }
    out = std::move(fault);
    return "";
}

void FaultSet::Add(Fault fault) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(Rule{std::move(fault), {}, {}});
}

void FaultSet::Clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::optional<Fault> FaultSet::Take(const std::string& path) {
    std::lock_guard lock(m_mutex);
    std::optional<Fault> taken;
    for (Rule& rule : m_rules) {
        if (!path.starts_with(rule.fault.pathPrefix)) continue;
        // Counted before the test of taken, so later rules keep counting while an earlier one
        // wins. With after=1 and times=1, request 1 has seen 1 and is skipped, request 2 has seen
        // 2 and is taken, and request 3 finds applied at 1 and is skipped.
        const int seen = ++rule.seenByPath[path];
        if (taken || seen <= rule.fault.after) continue;
        int& applied = rule.appliedByPath[path];
        if (rule.fault.times > 0 && applied >= rule.fault.times) continue;
        ++applied;
        taken = rule.fault;
    }
    return taken;
}

}  // namespace devserver
