// `gamehost-demo` run as a child process with a fresh data folder: the update from content version 1 to 2
// through the local servers, a second run that finds everything current, and the size prompt answered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Result = testing_support::CommandResult;

// Runs `gamehost-demo ARGS` with no terminal on stdin and returns its exit status and stdout.
Result RunDemo(const std::string& args) {
    const std::string command = std::string(GAMEHOST_DEMO_EXE) + " " + args + " </dev/null 2>/dev/null";
    return testing_support::RunCommand(command);
}

// The demo content is written alongside; name the first piece that is not there yet.
std::string MissingContent() {
    const fs::path demo = GAMEHOST_DEMO_DIR;
    for (const char* file :
         {"v1/build.json", "v2/build.json", "server/web_answers.json", "server/game_script.json"})
        if (!fs::exists(demo / file)) return (demo / file).string();
    return "";
}

// The summary's "fetched: N files, B bytes"; -1 each when it is missing.
std::pair<long long, long long> Fetched(const std::string& output) {
    std::smatch m;
    static const std::regex fetched("fetched: (\\d+) files, (\\d+) bytes");
    if (!std::regex_search(output, m, fetched)) return {-1, -1};
    return {std::stoll(m[1]), std::stoll(m[2])};
}
long long FetchedFiles(const std::string& output) {
    return Fetched(output).first;
}

// How many times the line telling when the login screen opened shows, with the longer start-up notice of
// a package that has a splash picture.
long long LoginTimeLines(const std::string& output) {
    static const std::regex line(
        R"(\ngamehost demo: login screen after \d+\.\d{3} s: 3\.0 s start-up notice \+ \d+ ms \(processor \d+ ms\)\n)");
    return std::distance(std::sregex_iterator(output.begin(), output.end(), line), std::sregex_iterator());
}

// The first of `lines` (each a whole output line) that is missing or out of order; "" when all are there.
std::string FirstMissingInOrder(const std::string& output, std::initializer_list<const char*> lines) {
    std::size_t from = 0;
    for (const char* line : lines) {
        const std::size_t at = output.find("\n" + std::string(line) + "\n", from);
        if (at == std::string::npos) return line;
        from = at + 1;
    }
    return "";
}

// The size prompt (the start-up text "update_content" of the demo).
constexpr const char* kPrompt = "发现新内容，大小 ";
constexpr long long kMiB = 1048576;

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = MissingContent(); !missing.empty())
            GTEST_SKIP() << "demo content not complete: " << missing << " is missing";
    }

    std::string Args(const std::string& extra = "") const {
        return "--data " + data.str() + " --seconds 60 " + extra;
    }

    testing_support::TempDir data;
};

TEST_F(DemoTest, UpdatesFromVersionOneToTwoThenFindsEverythingCurrent) {
    const Result first = RunDemo(Args());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("the game ended after the login screen (status 0)"), std::string::npos)
        << first.output;
    EXPECT_NE(first.output.find("content version: 1 -> 2"), std::string::npos) << first.output;
    EXPECT_GT(FetchedFiles(first.output), 0) << first.output;
    EXPECT_NE(first.output.find("up to 10 at once (parallelDownloads)"), std::string::npos) << first.output;
    EXPECT_GT(Fetched(first.output).second, kMiB) << "an update a carrier network asks for:\n"
                                                  << first.output;
    EXPECT_EQ(first.output.find(kPrompt), std::string::npos) << "asked on a local-area network";
    EXPECT_NE(first.output.find("100%"), std::string::npos) << "no finished progress bar:\n" << first.output;
    EXPECT_EQ(LoginTimeLines(first.output), 1) << first.output;
    EXPECT_TRUE(fs::exists(data.path() / "files" / "gameconfigEx.json"));
    // The scripts' login window, then the session driven by the game server's events.
    EXPECT_EQ(
        FirstMissingInOrder(
            first.output,
            {"  演示游戏 · 登录", "  内容版本 2（update 2）", "  账号: demo", "  版本 2 更新公告",
             "  进入游戏", "[demo] connected", "[demo] <- 15 welcome notice: {notice=欢迎来到演示服}",
             "[demo] <- 3 login answered: {name=demo, uid=1001}",
             "[demo] <- 101 login bundle, purse: {gems=20, gold=500}",
             "[demo] <- 205 login bundle, heroes: [1, 2, 3]",
             "[demo] <- 20100 server notice: {notice=英雄已出战}",
             "[demo] <- 20002 bag: {items=[{count=3, id=1}, {count=1, id=7}]}",
             "[demo] <- -1 disconnection notice: {}", "[demo] connected",
             "[demo] <- 1 login answered again: {}", "[demo] <- 20003 hero level: {hero=Borealis, level=2}",
             "[demo] <- 20004 bag page: {items=[{count=2, id=9}], page=2}", "[demo] session over"}),
        "")
        << first.output;
    // The platform SDK steps against the sandbox before the session, and the game clock's alarm in it.
    EXPECT_EQ(
        FirstMissingInOrder(
            first.output,
            {"[demo] sdk: logged in, user id sandbox-10001", "[demo] sdk: analytics event reported: login",
             "[demo] sdk: analytics event reported: purse", "[demo] sdk: buying com.gamehost.gems60",
             "[demo] sdk: a second purchase meanwhile is refused: a purchase is already in progress",
             "[demo] sdk: bought com.gamehost.gems60, order sandbox-order-1",
             "[demo] sdk: local push scheduled: stamina, in an hour",
             "[demo] sdk: game clock set from the server's time: 1767225600", "[demo] connected",
             "[demo] sdk: alarm rang at game time 1767225601", "[demo] session over"}),
        "")
        << first.output;
    EXPECT_EQ(first.output.find("disconnection notice", first.output.find("disconnection notice") + 1),
              std::string::npos)
        << "more than one disconnection notice:\n"
        << first.output;
    EXPECT_EQ(first.output.find("<- 9998"), std::string::npos)
        << "the login bundle reached the scripts whole";
    // The login screen's decorations came from a pool and went back (the pool's checks may have trimmed
    // it towards its init size of 3 before the summary).
    EXPECT_EQ(FirstMissingInOrder(first.output, {"[demo] sparkles: 5 taken from pool LoginSparkle",
                                                 "[demo] sparkles: 5 returned, 5 idle in pool LoginSparkle"}),
              "")
        << first.output;
    // After the session the battle: its scene behind the loading screen, the units from their pools, the
    // skill timeline's events, and every object back in its pool at the end (the pools' checks may have
    // trimmed them towards their init size of 0 before the summary).
    EXPECT_EQ(
        FirstMissingInOrder(
            first.output,
            {"[demo] session over", "[demo] battle: entering ScBattle",
             "[demo] battle: pools registered for Knight, Mage, HitSpark, ChainLightning",
             "[demo] battle: scene ScBattle loaded",
             "[demo] battle: Knight stands at x -6, skin gold, playing idle",
             "[demo] battle: Mage stands at x 6, skin green, playing idle",
             "[demo] SceneManager:EndLoadingHandler", "[demo] battle: skill 1001: the caster plays attack",
             "[demo] battle: effect HitSpark at the caster's hand",
             "[demo] battle: chain lightning from the caster to the target", "[demo] battle: camera shake",
             "[demo] battle: the target takes 250 damage", "  -250", "[demo] battle: skill 1001 over",
             "[demo] battle: over, everything back in its pool: Knight 1 idle, 0 in use; "
             "Mage 1 idle, 0 in use; HitSpark 2 idle, 0 in use; ChainLightning 1 idle, 0 in use",
             "[demo] quitting with exit code 0"}),
        "")
        << first.output;
    EXPECT_TRUE(std::regex_search(first.output,
                                  std::regex("\n\\[demo\\] battle: projectile off, \\d\\.\\d\\d s to the "
                                             "target\n")))
        << first.output;
    EXPECT_TRUE(std::regex_search(
        first.output,
        std::regex("\npools: ChainLightning [01] idle, 0 in use; HitSpark [0-2] idle, 0 in use; Knight [01] "
                   "idle, 0 in use; LoginSparkle [345] idle, 0 in use; Mage [01] idle, 0 in use\n")))
        << first.output;

    const Result second = RunDemo(Args());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("content version: 2 -> 2"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("fetched: 0 files, 0 bytes"), std::string::npos) << second.output;
    EXPECT_EQ(LoginTimeLines(second.output), 1) << second.output;
}

TEST_F(DemoTest, CarrierNetworkWithNoCancelsAndQuitsWithoutDownloading) {
    const Result result = RunDemo(Args("--network carrier --no"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(kPrompt), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\n  > 取消\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("download cancelled, the game quit"), std::string::npos) << result.output;
    EXPECT_EQ(FetchedFiles(result.output), 0) << result.output;
    EXPECT_EQ(LoginTimeLines(result.output), 0) << result.output;
}

TEST_F(DemoTest, CarrierNetworkWithoutTerminalOrAnswerCountsAsCancel) {
    const Result result = RunDemo(Args("--network carrier"));
    EXPECT_NE(result.output.find("download cancelled, the game quit"), std::string::npos) << result.output;
    EXPECT_EQ(FetchedFiles(result.output), 0) << result.output;
}

TEST_F(DemoTest, CarrierNetworkWithYesDownloads) {
    const Result result = RunDemo(Args("--network carrier --yes"));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(kPrompt), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\n  > 确定\n"), std::string::npos) << "no answered prompt:\n"
                                                                     << result.output;
    EXPECT_NE(result.output.find("content version: 1 -> 2"), std::string::npos) << result.output;
    EXPECT_GT(Fetched(result.output).second, kMiB) << result.output;
}

// The seconds the demo printed for a sound step ("[demo] sound: click at 3.83 s"); -1 when missing.
double SoundAt(const std::string& output, const std::string& what) {
    std::smatch m;
    const std::regex line("\\[demo\\] sound: " + what + " at (\\d+\\.\\d+) s");
    return std::regex_search(output, m, line) ? std::stod(m[1]) : -1;
}

// RMS of a 16-bit stereo WAV file's samples over [from, to) seconds, both channels; with `slope`, of the
// differences between neighbouring samples, which a click's edges dominate and a soft chord does not.
double Level(const std::string& wav, double from, double to, bool slope = false) {
    constexpr int kRate = 48000, kHeader = 44;
    const auto frames = static_cast<long>((wav.size() - kHeader) / 4);
    auto sample = [&](long f, int c) {
        return static_cast<int16_t>(static_cast<uint8_t>(wav[kHeader + f * 4 + c * 2]) |
                                    static_cast<uint8_t>(wav[kHeader + f * 4 + c * 2 + 1]) << 8) /
               32767.0;
    };
    double sum = 0;
    long n = 0;
    for (long f = std::max(1L, long(from * kRate)); f < std::min(frames, long(to * kRate)); ++f)
        for (int c = 0; c < 2; ++c, ++n) {
            const double v = slope ? sample(f, c) - sample(f - 1, c) : sample(f, c);
            sum += v * v;
        }
    return n ? std::sqrt(sum / n) : 0;
}

TEST_F(DemoTest, AudioOutRecordsTheLoginMusicAndTheButtonsClick) {
    const std::string wavPath = data / "demo.wav";
    const Result result = RunDemo(Args("--audio-out " + wavPath));
    ASSERT_EQ(result.status, 0) << result.output;
    const double music = SoundAt(result.output, "login music"), click = SoundAt(result.output, "click"),
                 fading = SoundAt(result.output, "music fading out");
    ASSERT_GT(music, 0) << result.output;
    ASSERT_GT(click, music) << result.output;
    ASSERT_GT(fading, click) << result.output;
    std::ifstream in(wavPath, std::ios::binary);
    const std::string wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(wav.size(), 44u);
    ASSERT_EQ(wav.substr(0, 4), "RIFF");
    // Silence until the login window, then the music fading in.
    EXPECT_LT(Level(wav, 0, music - 0.2), 1e-4);
    EXPECT_GT(Level(wav, music + 1, music + 2), 2 * Level(wav, music + 0.05, music + 0.25));
    EXPECT_GT(Level(wav, music + 1.5, fading), 0.005);
    // The click: the steepest 10 ms of the recording, within a frame or two of the press.
    double steepestAt = 0, steepest = 0;
    for (double t = music; t < fading; t += 0.01)
        if (const double s = Level(wav, t, t + 0.01, true); s > steepest) steepest = s, steepestAt = t;
    EXPECT_NEAR(steepestAt, click, 0.1);
    EXPECT_GT(steepest, 10 * Level(wav, click + 0.5, click + 1, true));
    // The music fades out at the session's end.
    EXPECT_LT(Level(wav, fading + 1.1, fading + 1.5), 1e-3);
    // The battle's hit, through the sound manager, out of that silence.
    const double hit = SoundAt(result.output, "hit");
    ASSERT_GT(hit, fading + 1.5) << result.output;
    EXPECT_LT(Level(wav, hit - 0.4, hit - 0.1), 1e-3);
    EXPECT_GT(Level(wav, hit, hit + 0.2), 0.01);
}

TEST(DemoCommandLine, RefusesConflictingAnswersAndUnknownOptions) {
    for (const char* args :
         {"--yes --no", "--network satellite", "--seconds soon", "--frames 3", "--data", "--audio-out"})
        EXPECT_EQ(RunDemo(args).status, 2) << args;
}

}  // namespace
