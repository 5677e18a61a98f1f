// `gamehost run` as CI uses it: the content of `gamehost-pack new` built into a temporary folder, served
// by an in-process devserver (or not served at all), run with --strict and --json.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "devserver/dev_server.h"
#include "devserver/faults.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using Json = nlohmann::json;
using testing_support::RunCommand;

// Wraps a path in single quotes so that the shell behind RunCommand takes it as one word, spaces
// included. The path itself must hold no single quote, as that would end the quoting.
std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// A new game's content, its scripts' login-screen entry point replaced by `goToLogin` (a Lua body),
// built into dir/out.
void BuildGame(const testing_support::TempDir& dir, const std::string& goToLogin) {
    // The ASSERT macros return from this helper only, which is why it is void. A failure in here
    // marks the calling test as failed, but does not leave the test's own body.
    const auto content = dir.path() / "content";
    ASSERT_EQ(RunCommand(std::string(GAMEHOST_PACK_EXE) + " new Sample " + Quoted(content) + " 2>&1").status,
              0);
    const auto mainLua = content / "Assets/Code/LuaFramework/Lua/Main.lua.txt";
    std::ifstream in(mainLua);
    std::string lua{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // This must match the line in the new game's Main.lua.txt character for character. The check
    // below comes before replace() because replace() throws when it is given npos as its position.
    const std::string entry = "print(\"[game] login screen\")";
    ASSERT_NE(lua.find(entry), std::string::npos);
    lua.replace(lua.find(entry), entry.size(), goToLogin);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // build that follows therefore reads the complete script.
    std::ofstream(mainLua, std::ios::trunc) << lua;
    const auto built = RunCommand(std::string(GAMEHOST_PACK_EXE) + " build " + Quoted(content) + " " +
                                  Quoted(dir.path() / "out") + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.output;
}

// Serves dir/out's update files with the content's web answers and `webFault` ("" for none).
std::unique_ptr<devserver::DevServer> Serve(const testing_support::TempDir& dir,
                                            const std::string& webFault) {
    // The options are filled in completely before they are moved into the server. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value, and for these
    // calls an empty string means success.
    devserver::Options options;
    options.root = dir.path() / "out" / "Bundles";
    EXPECT_EQ(devserver::LoadWebAnswers(dir.path() / "content/server/web_answers.json", options.webAnswers),
              "");
    if (!webFault.empty()) {
        devserver::Fault fault;
        EXPECT_EQ(devserver::ParseFault(webFault, true, fault), "");
        options.webFaults.push_back(fault);
    }
    auto server = std::make_unique<devserver::DevServer>(std::move(options));
    EXPECT_EQ(server->Start(), "");
    return server;
}

// Writes the config into the data folder that RunGame passes as --data, so it has to be called
// before RunGame. The server must have been started first, since its URL goes into the file.
// Callers add the closing slash to the base URL themselves.
void PointGameAt(const testing_support::TempDir& dir, const std::string& gameUrl) {
    dir.Write("data/files/gameconfigEx.json",
              R"({"gameUrl": ")" + gameUrl + R"(", "source": "0", "gameKey": "1_10001_1_1"})");
}

// `gamehost run` of the built package for at most 10 s; stdout only, stderr to `stderrFile`.
testing_support::CommandResult RunGame(const testing_support::TempDir& dir, const std::string& options) {
    // The variable in front of the command applies to this one process. `options` is pasted in as
    // it is, so a path in it must be quoted by the caller. Each run overwrites stderr.txt, so a
    // test has to read it before it starts the next run, and stdin is at its end from the start.
    return RunCommand("LSAN_OPTIONS=suppressions=" GAMEHOST_LEAK_SUPPRESSIONS " " +
                      std::string(GAMEHOST_EXE) + " run " + Quoted(dir.path() / "out/app") + " --data " +
                      Quoted(dir.path() / "data") + " --seconds 10 " + options + " </dev/null 2>" +
                      Quoted(dir.path() / "stderr.txt"));
}

// A file that cannot be opened gives an empty string, so a search for an expected text in it then
// fails the test.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses one JSON value per line with exceptions turned off. A line that is not JSON, an empty one
// included, becomes a discarded value, which is no object, so the check reports that line and the
// loop goes on.
std::vector<Json> Events(const std::string& lines) {
    std::vector<Json> events;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        events.push_back(Json::parse(line, nullptr, false));
        EXPECT_TRUE(events.back().is_object()) << "not a JSON object: " << line;
    }
    return events;
}

// Returns the first event of the given kind whose `key` holds `value`; with an empty key the kind
// alone decides. Find(events, "update", "state", "done") skips the "checking" update and stops at
// the first "done". The compared fields must be text, as value() throws on another type. The
// pointer refers into `events`, which must outlive it.
const Json* Find(const std::vector<Json>& events, const std::string& event, const std::string& key = "",
                 const std::string& value = "") {
    for (const Json& e : events)
        if (e.value("event", "") == event && (key.empty() || e.value(key, "") == value)) return &e;
    return nullptr;
}

// One build serves all three cases, and only the server and the config change between the runs.
// Each case must end with status 1 and give its own reason on stderr.
TEST(GamehostRunStrict, EndsWithStatusOneAtALuaErrorAndAFailedUpdate) {
    testing_support::TempDir dir;
    BuildGame(dir, "error(\"the login screen broke\")");
    struct Case {
        const char* what;
        const char* webFault;  // nullptr: no web service at all
        const char* message;   // in the reason on stderr
    } cases[] = {
        {"Lua error", "", "the login screen broke"},
        {"web service answers an error code", "code=3", "the update failed"},
        {"web service down", nullptr, "the update failed"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<devserver::DevServer> server;
        // An empty string and nullptr differ here: "" starts a server without a fault, so that the
        // run gets as far as the Lua error, while nullptr leaves no server running.
        if (c.webFault) {
            server = Serve(dir, c.webFault);
            PointGameAt(dir, server->BaseUrl() + "/");
        } else {
            // Starting a server and then stopping it gives a URL whose port was free a moment ago,
            // so the run finds no listener without a fixed port number in the test.
            auto stopped = Serve(dir, "");
            PointGameAt(dir, stopped->BaseUrl() + "/");  // a port nothing listens on any more
            stopped->Stop();
        }
        const auto strict = RunGame(dir, "--strict --quiet");
        const std::string err = ReadFile(dir.path() / "stderr.txt");
        EXPECT_EQ(strict.status, 1) << c.what << "\n" << err;
        EXPECT_NE(err.find("gamehost: --strict: "), std::string::npos) << c.what << "\n" << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
        // The good run below looks for this same notice and expects it, so its absence here shows
        // the effect of --quiet.
        EXPECT_EQ(strict.output.find("健康游戏忠告"), std::string::npos)
            << c.what;  // --quiet: no terminal view
        if (server) server->Stop();
    }
}

TEST(GamehostRunStrict, AGoodRunStaysAtZero) {
    testing_support::TempDir dir;
    // The replacement is the same text as the original line, so this builds the new game's scripts
    // unchanged.
    BuildGame(dir, "print(\"[game] login screen\")");
    auto server = Serve(dir, "");
    PointGameAt(dir, server->BaseUrl() + "/");
    const auto run = RunGame(dir, "--strict --seconds 6");
    EXPECT_EQ(run.status, 0) << ReadFile(dir.path() / "stderr.txt");
    // The terminal view: the start-up notice, the update window's texts and the progress bar.
    EXPECT_NE(run.output.find("健康游戏忠告"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("] 100%"), std::string::npos) << run.output;
}

TEST(GamehostRunJson, WritesTheRunsEventsAsJsonLines) {
    testing_support::TempDir dir;
    BuildGame(dir, "error(\"the login screen broke\")");
    auto server = Serve(dir, "");
    PointGameAt(dir, server->BaseUrl() + "/");
    const auto run = RunGame(dir, "--json - --seconds 6");
    // The script fails here just as in the strict test, but without --strict the error is only
    // reported as an event and the status stays 0.
    EXPECT_EQ(run.status, 0) << ReadFile(dir.path() / "stderr.txt");
    // stdout holds nothing but the events; the scripts' print went to stderr.
    const std::vector<Json> events = Events(run.output);
    EXPECT_NE(ReadFile(dir.path() / "stderr.txt").find("[game] Main: platform"), std::string::npos);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["event"], "start");
    EXPECT_EQ(events.back()["event"], "end");
    // The end event repeats the exit status seen above, and its reason shows that the run ended at
    // its time limit, not at the Lua error.
    EXPECT_EQ(events.back()["status"], 0);
    EXPECT_EQ(events.back()["reason"], "limit");
    for (const Json& e : events) EXPECT_TRUE(e.contains("time") && e["time"].is_number()) << e.dump();

    const Json* window = Find(events, "window", "name", "资源更新界面");
    ASSERT_NE(window, nullptr) << run.output;
    EXPECT_TRUE((*window)["texts"].is_array());
    EXPECT_NE(Find(events, "update", "state", "checking"), nullptr) << run.output;
    EXPECT_NE(Find(events, "update", "state", "done"), nullptr) << run.output;
    // No key is given, so this is the first progress event of the run. Its total must already be
    // above zero at that point.
    const Json* progress = Find(events, "progress");
    ASSERT_NE(progress, nullptr) << run.output;
    EXPECT_GT((*progress)["total"].get<long long>(), 0);
    const Json* error = Find(events, "error", "kind", "lua");
    ASSERT_NE(error, nullptr) << run.output;
    EXPECT_NE((*error)["message"].get<std::string>().find("the login screen broke"), std::string::npos);
    EXPECT_NE(Find(events, "text", "object", "title_Value"), nullptr) << run.output;
}

TEST(GamehostRunJson, AnEventsFileThatCannotBeWrittenIsAUsageError) {
    testing_support::TempDir dir;
    BuildGame(dir, "print(\"[game] login screen\")");
    // The folder "none" is never created, so the events file cannot be opened. Status 2 sets this
    // apart from the status 1 of a failed strict run. No server or game config is set up for it.
    const auto run = RunGame(dir, "--json " + Quoted(dir.path() / "none/events.jsonl"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(ReadFile(dir.path() / "stderr.txt").find("cannot write the events file"), std::string::npos);
}

}  // namespace
