// `gamehost-demo` seen from outside: the screenshots it writes with --screenshots, and its window under
// a virtual X server (Xvfb) with a click on the login button sent through the window system (xdotool).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/image.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Starts `argv` with stdout and stderr into `output` (or /dev/null) and `env` added; returns the pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& output,
            const std::vector<std::string>& env) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits up to `limit` for the process to end; its exit status, or -1 when it did not end (it is killed).
int WaitFor(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A rectangle of the battlefield, in world units (x to the right, y up).
struct WorldRect {
    double left, bottom, right, top;
};

// Whether a pixel inside `rect`, as the battle camera shows it, is within 40 of `rgb` in every channel.
// The camera looks at the battlefield head-on: orthographic, 20 units from the centre to the top edge,
// centred on the origin.
bool Shows(const engine::Image& image, const WorldRect& rect, const std::array<int, 3>& rgb) {
    const double halfHeight = 20, halfWidth = halfHeight * image.width / image.height;
    const auto column = [&](double x) {
        return std::clamp(static_cast<int>((x / halfWidth + 1) / 2 * image.width), 0, image.width - 1);
    };
    const auto row = [&](double y) {
        return std::clamp(static_cast<int>((0.5 - y / (2 * halfHeight)) * image.height), 0, image.height - 1);
    };
    for (int y = row(rect.top); y <= row(rect.bottom); ++y)
        for (int x = column(rect.left); x <= column(rect.right); ++x) {
            const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
            if (std::abs(p[0] - rgb[0]) <= 40 && std::abs(p[1] - rgb[1]) <= 40 &&
                std::abs(p[2] - rgb[2]) <= 40)
                return true;
        }
    return false;
}

TEST(DemoScreenshots, WritesPicturesOfEachScreenInOrder) {
    testing_support::TempDir data, shots;
    const auto result =
        testing_support::RunCommand(std::string(GAMEHOST_DEMO_EXE) + " --data " + data.str() +
                                    " --seconds 90 --screenshots " + shots.str() + " </dev/null 2>/dev/null");
    ASSERT_EQ(result.status, 0) << result.output;

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shots.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 4u);
    // Numbered from 0001 without gaps; the screens come in the order the player sees them.
    std::vector<std::string> screens;
    for (size_t i = 0; i < names.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%04zu-", i + 1);
        ASSERT_TRUE(names[i].starts_with(number)) << names[i];
        ASSERT_TRUE(names[i].ends_with(".png")) << names[i];
        const std::string screen = names[i].substr(5, names[i].size() - 9);
        if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    }
    auto at = [&](const std::string& screen) {
        return std::find(screens.begin(), screens.end(), screen) - screens.begin();
    };
    EXPECT_LT(at("HealthTips"), at("资源更新界面"));
    EXPECT_LT(at("资源更新界面"), at("LoginWnd"));
    EXPECT_LT(at("LoginWnd"), static_cast<long>(screens.size()));

    // Each is a whole screen with more than one colour on it.
    for (const std::string& name : {names[2], names.back()}) {
        engine::Image image;
        std::string error;
        ASSERT_TRUE(engine::DecodeImage(ReadFile(shots.path() / name), image, error))
            << name << ": " << error;
        EXPECT_EQ(image.width, 1080);
        EXPECT_EQ(image.height, 1920);
        bool varied = false;
        for (size_t p = 4; p < image.pixels.size() && !varied; p += 4)
            varied = std::memcmp(&image.pixels[p], &image.pixels[0], 3) != 0;
        EXPECT_TRUE(varied) << name << " is one colour";
    }

    // The battle comes last; one of its pictures shows both units (the knight's gold and the mage's green
    // bodies) and the chain lightning's arc between them at its top, over the middle of the field. The
    // rectangles keep clear of the bodies' edges by more than a camera shake moves them.
    EXPECT_LT(at("LoginWnd"), at("BattleWnd"));
    bool drawn = false;
    for (size_t i = 0; i < names.size() && !drawn; ++i) {
        if (names[i].find("BattleWnd") == std::string::npos) continue;
        engine::Image image;
        std::string error;
        ASSERT_TRUE(engine::DecodeImage(ReadFile(shots.path() / names[i]), image, error)) << error;
        drawn = Shows(image, {-7, -7, -5, -3}, {230, 190, 60}) &&
                Shows(image, {5, -7, 7, -3}, {60, 170, 90}) &&
                Shows(image, {-1.5, -3, 1.5, 1}, {190, 236, 255});
    }
    EXPECT_TRUE(drawn) << "no battle picture shows both units and the chain lightning";
}

// A virtual X server for the test's lifetime, on a display it picks itself.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t n = m_pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : -1;
        close(fds[0]);
        if (n > 0) m_display = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
    }
    ~VirtualDisplay() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    // ":N", or "" when the server did not start.
    const std::string& display() const { return m_display; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Whether a client can talk to the X server on `display` within a few seconds.
bool Reachable(const std::string& display) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        if (testing_support::RunCommand("DISPLAY=" + display + " xdotool getdisplaygeometry >/dev/null 2>&1")
                .status == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(DemoWindow, TheLoginButtonClickedInTheResizedWindowStartsTheSession) {
    if (testing_support::RunCommand("command -v xdotool >/dev/null").status != 0)
        GTEST_SKIP() << "xdotool is not installed: the window test cannot click";
    VirtualDisplay x;
    if (x.display().empty() || !Reachable(x.display()))
        GTEST_SKIP() << "Xvfb cannot start here: the window test needs a virtual X server";
    testing_support::TempDir data;
    const std::string log = data / "demo.log";
    const std::string display = "DISPLAY=" + x.display();
    const pid_t demo = Spawn({GAMEHOST_DEMO_EXE, "--data", data / "game", "--seconds", "90", "--window",
                              "--size", "540x960", "--screenshots", data / "shots"},
                             log, {display, "SDL_VIDEODRIVER=x11"});

    // The login window stands once the update window has gone; the player makes the window smaller (the
    // UI scales with it) and clicks the button's centre (540, 1455 of 1080 x 1920: a third of that in a
    // 360 x 640 window) until the session starts.
    const auto xdotool = [&](const std::string& command) {
        return testing_support::RunCommand(display + " xdotool search --name '^gamehost$' " + command +
                                           " >/dev/null 2>&1")
                   .status == 0;
    };
    const auto end = std::chrono::steady_clock::now() + 80s;
    bool loginShown = false, resized = false, sessionStarted = false;
    while (std::chrono::steady_clock::now() < end && !sessionStarted) {
        std::this_thread::sleep_for(200ms);
        const std::string output = ReadFile(log);
        if (output.find("login screen after") != std::string::npos) loginShown = true;
        if (output.find("connecting to the game server") != std::string::npos) sessionStarted = true;
        if (loginShown && !resized)
            resized = xdotool("windowsize %1 360 640");
        else if (resized && !sessionStarted)
            xdotool("mousemove --window %1 180 485 click 1");
        int status = 0;
        if (waitpid(demo, &status, WNOHANG) == demo) break;
    }
    EXPECT_TRUE(loginShown) << ReadFile(log);
    EXPECT_TRUE(sessionStarted) << ReadFile(log);
    EXPECT_EQ(WaitFor(demo, 60s), 0) << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("session over"), std::string::npos);

    // The pictures follow the window's size.
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(data.path() / "shots")) shots.push_back(entry.path());
    ASSERT_FALSE(shots.empty());
    std::sort(shots.begin(), shots.end());
    engine::Image first, last;
    std::string error;
    ASSERT_TRUE(engine::DecodeImage(ReadFile(shots.front()), first, error)) << error;
    ASSERT_TRUE(engine::DecodeImage(ReadFile(shots.back()), last, error)) << error;
    EXPECT_EQ(first.width, 540);
    EXPECT_EQ(last.width, 360);
    EXPECT_EQ(last.height, 640);
}

TEST(DemoWindow, AWindowWithoutADisplayIsABadStart) {
    testing_support::TempDir data;
    const auto result = testing_support::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " +
                                                    std::string(GAMEHOST_DEMO_EXE) + " --data " + data.str() +
                                                    " --seconds 5 --window </dev/null 2>&1");
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.output.find("cannot open a window"), std::string::npos) << result.output;
}

}  // namespace
