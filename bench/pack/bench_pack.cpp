// The content build at scale, against `zip -r` of the same files on the same machine:
//   BM_BuildAgainstZip  20,000 files of 33 KiB (664 MB of word-and-number text) in 200 bundles, built by
//                       gamehost-pack as a child process: wall time, peak RSS (from wait4) and the
//                       ratios to zip's wall time and to the output's size
//   BM_AssignFiles      2,000 bundle rules over 200,000 file names, in memory
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "build_rules.h"
#include "content_scan.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// 200 bundles of 100 files make 20,000 files; at 33 * 1024 = 33,792 bytes each that is 675,840,000
// bytes of input.
constexpr int kBundles = 200;
constexpr int kFilesPerBundle = 100;
constexpr size_t kFileSize = 33 * 1024;

// Words of a small vocabulary with numbers: it deflates about as well as scripts and configuration.
std::string Words(std::mt19937& random, size_t size) {
    static const char* const kWords[] = {"hero", "battle", "dungeon", "skill", "level",  "formation",
                                         "gold", "gem",    "quest",   "boss",  "attack", "defence"};
    std::string text;
    // The loop can overshoot: at size - 1 characters it may still add the longest word (9), six
    // digits and a separator, ending at size + 15. The 16 spare bytes keep that from reallocating.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += kWords[random() % std::size(kWords)];
        text += std::to_string(random() % 1000000);  // ids and numbers: deflates to about half
        text += random() % 8 == 0 ? '\n' : ' ';
    }
    // Cuts the overshoot, perhaps in mid-word, so that each file has exactly the requested size.
    text.resize(size);
    return text;
}

// The content folder, written once for the whole program.
const testing_support::TempDir& Content() {
    static const testing_support::TempDir d;
    // The initialiser of a function-local static runs once, so later calls return the folder
    // without writing it again.
    static const bool written = [] {
        // A fixed seed gives the same files on every run, which keeps sizes and times comparable.
        // The one generator runs on through all files, so their texts differ.
        std::mt19937 random(7);
        std::string rules = R"({"manifest": "game", "version": 1, "bundles": [)";
        for (int b = 0; b < kBundles; ++b) {
            const std::string folder = "Assets/Part" + std::to_string(b);
            rules += (b ? "," : "") + std::string(R"({"name": "part)") + std::to_string(b) +
                     R"(", "files": [")" + folder + R"(/**"]})";
            for (int f = 0; f < kFilesPerBundle; ++f)
                d.Write("content/" + folder + "/file" + std::to_string(f) + ".txt", Words(random, kFileSize));
        }
        rules += R"(], "app": {"firstScene": "Boot/Boot.scene"}})";
        d.Write("content/build.json", rules);
        d.Write("content/Boot/Boot.scene", R"({"name": "Boot", "nodes": []})");
        d.Write("content/gameconfig.json", R"({"gameUrl": "http://127.0.0.1:1/"})");
        return true;
    }();
    (void)written;
    return d;
}

// A status of -1 means that the child didn't start or didn't exit normally, for example because a
// signal killed it; callers treat anything but 0 as failure.
struct ChildRun {
    double seconds = 0;
    double maxRssMb = 0;
    int status = -1;
};

// Runs a command and waits for it. The arguments are taken by value because argv needs writable
// char pointers, and these point into the strings of args, which must stay unchanged until the
// spawn.
ChildRun Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to /dev/null, so the terminal's speed doesn't enter the time.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    // Started before the spawn, so process start-up counts for both tools alike.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // The p variant searches PATH, which is how plain "zip" is found.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        rusage usage{};
        int status = 0;
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB: 204,800 becomes 200.
        run.maxRssMb = usage.ru_maxrss / 1024.0;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

uintmax_t FolderBytes(const fs::path& folder) {
    uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

void BM_BuildAgainstZip(benchmark::State& state) {
    // Fetched before the loop; writing the files is no part of a measurement.
    const testing_support::TempDir& content = Content();
    const testing_support::TempDir out;
    for (auto _ : state) {
        const ChildRun pack = Run({GAMEHOST_PACK_EXE, "build", content / "content", out / "build"});
        const ChildRun zip = Run({"zip", "-r", "-q", out / "content.zip", content / "content"});
        if (pack.status != 0 || zip.status != 0) {
            state.SkipWithError("gamehost-pack or zip failed");
            return;
        }
        // Only the pack's time is reported as the iteration's time; zip's appears in the counters
        // and in the ratio.
        state.SetIterationTime(pack.seconds);
        // Only the Bundles folder counts as output, in MiB like the peak RSS, so rss_to_output is
        // a plain ratio.
        const double outputMb = static_cast<double>(FolderBytes(out / "build/Bundles")) / (1024 * 1024);
        state.counters["pack_s"] = pack.seconds;
        state.counters["zip_s"] = zip.seconds;
        state.counters["pack_to_zip"] = pack.seconds / zip.seconds;
        state.counters["peak_rss_mb"] = pack.maxRssMb;
        state.counters["output_mb"] = outputMb;
        state.counters["rss_to_output"] = pack.maxRssMb / outputMb;
    }
}

void BM_AssignFiles(benchmark::State& state) {
    constexpr int kRules = 2000, kFiles = 200000;
    pack::BuildRules rules;
    std::vector<std::string> files;
    for (int b = 0; b < kRules; ++b) {
        // The closing slash keeps the rules apart: without it the prefix Assets/Part1 would also
        // begin the names under Assets/Part10.
        const std::string folder = "Assets/Part" + std::to_string(b) + "/";
        rules.bundles.push_back({"part" + std::to_string(b), {folder + "**/*.txt"}, false, "rule"});
        // 200,000 / 2,000 gives 100 files per rule. They lie in a subfolder, so the ** of the
        // pattern has a folder to match.
        for (int f = 0; f < kFiles / kRules; ++f)
            files.push_back(folder + "sub/file" + std::to_string(f) + ".txt");
    }
    // Sorted by characters, so Assets/Part10/ comes before Assets/Part2/ and the files no longer
    // follow the order of the rules.
    std::sort(files.begin(), files.end());
    for (auto _ : state) {
        // A fresh result for each pass, so none adds to an earlier one.
        pack::Assignment assignment;
        std::string error;
        if (!pack::AssignFiles(rules, files, assignment, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(assignment);
    }
}

}  // namespace

// Manual time makes SetIterationTime count instead of the loop's own clock, which would include
// zip and the folder walk. A single iteration also means that both tools write to an empty folder:
// zip -r on an existing archive would update it.
BENCHMARK(BM_BuildAgainstZip)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AssignFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
