// The executable as a child process: the first output line tells the port, SIGTERM ends it with 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devserver/game_client.h"
#include "devserver/http_client.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of this variable to the program; it is passed on so that the child
// inherits the environment.
extern char** environ;

namespace devserver_test {
namespace {

// Owns one child process and the read end of its stdout pipe. A pid of -1 means there is nothing
// left to signal or reap, and the destructor relies on that.
class ChildServer {
  public:
    explicit ChildServer(std::vector<std::string> args) {
        int out[2];
        // On failure the members keep their -1 values, so the destructor has nothing to release.
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in this order in the child: the write end must become stdout before both
        // original pipe descriptors are closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, out[1]);
        // The program name goes in before the pointers are taken, because inserting moves the
        // strings and would leave the pointers dangling.
        args.insert(args.begin(), GAMEHOST_DEVSERVER_EXE);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        // The argument array has to end with a null pointer.
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, GAMEHOST_DEVSERVER_EXE, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end. While it stays open, a read would not
        // report end of file after the child exits, and ReadLine would wait for its whole timeout.
        close(out[1]);
        m_stdout = out[0];
    }
    // A test that returns early on a failed ASSERT leaves the child running, so it is killed here
    // and reaped to avoid a zombie.
    ~ChildServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0) close(m_stdout);
    }

    // The next output line, empty when none comes within `timeout`.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        // One deadline covers all rounds of the loop, so output that trickles in without a newline
        // cannot extend the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // One read can bring several lines. With "a\nb\n" in the buffer this call returns "a"
            // and leaves "b\n" for the next one, which then needs no read.
            if (size_t end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd poller{m_stdout, POLLIN, 0};
            if (left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) return "";
            char chunk[256];
            ssize_t n = read(m_stdout, chunk, sizeof chunk);
            // End of file lands here when the child has exited; an unfinished last line stays in
            // the buffer and is not returned.
            if (n <= 0) return "";
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Sends `signal` and returns the exit status (-1 unless the child exited normally).
    int StopWith(int signal) {
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // The pid is forgotten once reaped, since the system may reuse it and the destructor would
        // then kill an unrelated process.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // For a child expected to exit by itself. It blocks without a timeout.
    int Wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffer;
};

int PortOf(const std::string& line, const std::string& prefix) {
    if (!line.starts_with(prefix)) return 0;
    return std::stoi(line.substr(prefix.size()));
}

TEST(DevServerProcess, ServesOnTheAnnouncedPortAndExitsCleanlyOnSigterm) {
    testing_support::TempDir root;
    root.Write("Android/file.bin", "file content");
    // Port 0 asks for free ports, so the real numbers are known only from the two output lines,
    // which must be read in this order.
    ChildServer child({"--root", root.str(), "--port", "0", "--game-port", "0", "--quiet"});

    int port = PortOf(child.ReadLine(), "listening on 127.0.0.1:");
    ASSERT_GT(port, 0);
    int gamePort = PortOf(child.ReadLine(), "game server listening on 127.0.0.1:");
    ASSERT_GT(gamePort, 0);

    HttpResult file = Get("http://127.0.0.1:" + std::to_string(port) + "/Android/file.bin");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "file content");
    GameClient game(gamePort);
    game.SendRequest(0, 1);
    EXPECT_EQ(game.ReadMessage()["e"], 0);

    EXPECT_EQ(child.StopWith(SIGTERM), 0);
}

TEST(DevServerProcess, SigintStopsItToo) {
    testing_support::TempDir root;
    ChildServer child({"--root", root.str(), "--quiet"});
    ASSERT_GT(PortOf(child.ReadLine(), "listening on 127.0.0.1:"), 0);
    EXPECT_EQ(child.StopWith(SIGINT), 0);
}

TEST(DevServerProcess, APortInUseExitsWith1) {
    testing_support::TempDir root;
    ChildServer first({"--root", root.str(), "--quiet"});
    const int port = PortOf(first.ReadLine(), "listening on 127.0.0.1:");
    ASSERT_GT(port, 0);
    ChildServer second({"--root", root.str(), "--port", std::to_string(port), "--quiet"});
    // An empty line is the expected result: the second process ends without announcing a port, and
    // only then is it right to wait for its exit code. If it did start, waiting would hang, so it
    // is stopped instead.
    if (const std::string line = second.ReadLine(); !line.empty()) {
        ADD_FAILURE() << "a second server shares the port: " << line;
        second.StopWith(SIGTERM);
    } else {
        EXPECT_EQ(second.Wait(), 1);
    }
    EXPECT_EQ(first.StopWith(SIGTERM), 0);
}

TEST(DevServerProcess, BadFlagsExitWith2) {
    // No --root is given, unlike in the other tests here, and the exit code 2 tells a usage error
    // from the 1 of a failed start.
    ChildServer child({"--port", "0"});
    EXPECT_EQ(child.Wait(), 2);
}

}  // namespace
}  // namespace devserver_test
