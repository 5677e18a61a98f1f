/*
 * Keeps a map of bundle names to CRC and size in memory, backed by an append-only text journal.
 * Each public call except Path() and AddFile() takes the lock itself; Find, Add, Remove and
 * Compact then call Load(), which replays the journal once per download folder. Add() and Remove()
 * change the map first and then append one line, while Compact() writes the whole file anew from
 * the map. The helpers taking a State expect the lock to be held already.
 */
#include "assets/bundle_records.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "assets/durable_file.h"
#include "assets/logger.h"
#include "assets/string_extensions.h"
#include "assets/versions.h"
#include "engine/file_layer.h"

namespace Strata {
namespace {

constexpr std::string_view kHeader = "bundle-records 1";

struct State {
    std::mutex mutex;
    std::string loadedFolder;  // download data folder the map was read from
    bool loaded = false;
    std::unordered_map<std::string, BundleRecords::Record> records;
    std::FILE* journal = nullptr;  // open for appending
};

State& GetState() {
    static State state;
    return state;
}

// The name comes last, so commas inside it do no harm: crc 77, size 1024 and "ui/a,b" give
// "77,1024,ui/a,b", which ReadLine() splits at the first two commas only.
std::string Line(const std::string& name, const BundleRecords::Record& r) {
    return std::to_string(r.crc) + "," + std::to_string(r.size) + "," + name + "\n";
}

// "{crc},{size},{name}" adds, "-,{name}" removes; anything else is skipped.
void ReadLine(std::string_view line, std::unordered_map<std::string, BundleRecords::Record>& records) {
    if (line.starts_with("-,")) {
        records.erase(std::string(line.substr(2)));
        return;
    }
    const auto first = line.find(',');
    const auto second = first == std::string_view::npos ? first : line.find(',', first + 1);
    // Skips a line with fewer than two commas or with an empty name.
    if (second == std::string_view::npos || second + 1 >= line.size()) return;
    BundleRecords::Record r;
    r.crc = StringExtensions::UIntValue(line.substr(0, first));
    r.size = StringExtensions::ULongValue(line.substr(first + 1, second - first - 1));
    // Assignment, not insertion: a later line for the same name replaces the earlier one, so
    // replaying in file order ends with the latest state.
    records[std::string(line.substr(second + 1))] = r;
}

void CloseJournal(State& s) {
    if (s.journal) std::fclose(s.journal);
    s.journal = nullptr;
}

void Load(State& s) {
    // The folder is compared too, so a changed DownloadDataPath drops the old map and journal
    // handle instead of mixing two folders.
    if (s.loaded && s.loadedFolder == Versions::DownloadDataPath) return;
    CloseJournal(s);
    s.records.clear();
    // Set before reading, so a missing or foreign file counts as an empty journal and is not read
    // again on each call.
    s.loaded = true;
    s.loadedFolder = Versions::DownloadDataPath;
    std::string text;
    if (!engine::FileLayer::ReadAll(BundleRecords::Path(), text)) return;
    std::string_view rest(text);
    const auto headerEnd = rest.find('\n');
    if (headerEnd == std::string_view::npos || rest.substr(0, headerEnd) != kHeader) return;
    rest.remove_prefix(headerEnd + 1);
    s.records.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\n')));
    // Only whole lines: the last one may have been cut off.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        ReadLine(rest.substr(0, end), s.records);
        rest.remove_prefix(end + 1);
    }
}

void Append(State& s, const std::string& line) {
    if (!s.journal) {
        const std::string path = BundleRecords::Path();
        std::string text;
        // A file without the header would be ignored as a whole by Load(), so the header has to be
        // in place before the first line is appended.
        const bool fresh = !engine::FileLayer::ReadAll(path, text) || !text.starts_with(kHeader);
        if (fresh) {
            std::string error;
            if (!DurableFile::Write(path, std::string(kHeader) + "\n", error)) Logger::W("{0}", error);
        }
        s.journal = std::fopen(path.c_str(), "ab");
        if (!s.journal) return;
    }
    std::fputs(line.c_str(), s.journal);
    // Flushed after each line, so a record does not wait in the process's buffer until the journal
    // is closed.
    std::fflush(s.journal);
}

}  // namespace

std::string BundleRecords::Path() {
    return Versions::GetDownloadDataPath(kFileName);
}

std::optional<BundleRecords::Record> BundleRecords::Find(const std::string& name) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Load(s);
    const auto it = s.records.find(name);
    if (it == s.records.end()) return std::nullopt;
    return it->second;
}

void BundleRecords::Add(const std::string& name, std::uint32_t crc, std::uint64_t size) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Load(s);
    const Record r{crc, size};
    // An unchanged record adds no line, which keeps repeated checks of the same bundle from
    // growing the journal.
    if (const auto it = s.records.find(name);
        it != s.records.end() && it->second.crc == crc && it->second.size == size)
        return;
    s.records[name] = r;
    Append(s, Line(name, r));
}

void BundleRecords::AddFile(const std::string& path, std::uint32_t crc, std::uint64_t size) {
    // The slash keeps sibling folders out: with "/data/dl", the path "/data/dl/ui/atlas" gives
    // "ui/atlas", while "/data/dl2/x" is ignored. The lock is left to Add(), because std::mutex
    // must not be locked twice by one thread.
    const std::string folder = Versions::DownloadDataPath + "/";
    if (!path.starts_with(folder) || path.size() == folder.size()) return;
    Add(path.substr(folder.size()), crc, size);
}

void BundleRecords::Remove(const std::string& name) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Load(s);
    if (s.records.erase(name)) Append(s, "-," + name + "\n");
}

void BundleRecords::Compact(const std::set<std::string>& names) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    Load(s);
    // The append handle must not outlive the rewrite; the next Append() opens the new file.
    CloseJournal(s);
    std::string text(kHeader);
    text += '\n';
    for (auto it = s.records.begin(); it != s.records.end();) {
        if (!names.contains(it->first)) {
            // erase() returns the next element, as the erased iterator is no longer valid.
            it = s.records.erase(it);
            continue;
        }
        text += Line(it->first, it->second);
        ++it;
    }
    std::string error;
    if (!DurableFile::Write(Path(), text, error)) Logger::W("{0}", error);
}

void BundleRecords::Reset() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    CloseJournal(s);
    s.records.clear();
    s.loaded = false;
}

}  // namespace Strata
