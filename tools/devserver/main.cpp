// gamehost-devserver: the local update server, web service and game server of the demo and the tests.
// Prints "listening on HOST:PORT" as its first line and runs until SIGINT or SIGTERM.
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

#include <pthread.h>

#include "cli/exit_status.h"
#include "devserver/command_line.h"
#include "devserver/dev_server.h"

// Options are checked first, then logging is set up, signals are blocked and the server starts;
// main then sleeps in sigwait. A bad option or an access log that cannot be opened returns
// kExitUsage, a failed start kExitFailed.
int main(int argc, char** argv) {
    devserver::CommandLine commandLine;
    if (std::string error = devserver::ParseCommandLine(argc, argv, commandLine); !error.empty()) {
        std::cerr << "gamehost-devserver: " << error << "\n"
                  << "Run 'gamehost-devserver --help' for the options.\n";
        return cli::kExitUsage;
    }
    if (commandLine.help || commandLine.version) {
        std::cout << (commandLine.help ? devserver::Usage() : devserver::Version() + "\n");
        return cli::kExitOk;
    }
    if (!commandLine.quiet)
        commandLine.options.log = [](const std::string& line) { std::cerr << line + "\n"; };
    // An ofstream cannot be copied, so a shared pointer lets copies of the callback write to one
    // stream and keeps it open as long as one exists.
    std::shared_ptr<std::ofstream> accessLog;
    if (!commandLine.accessLogFile.empty()) {
        accessLog = std::make_shared<std::ofstream>(commandLine.accessLogFile, std::ios::app);
        if (!*accessLog) {
            std::cerr << "gamehost-devserver: cannot open the access log " << commandLine.accessLogFile
                      << "\n";
            return cli::kExitUsage;
        }
        auto mutex = std::make_shared<std::mutex>();
        commandLine.options.accessLog = [accessLog, mutex](const std::string& line) {
            // Keeps lines whole when the callback runs on several threads at once.
            std::lock_guard lock(*mutex);
            *accessLog << line << std::endl;
        };
    }

    // The server threads inherit this mask, so the stop signals reach only the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // Copied now, since the next line moves the options away.
    const std::string host = commandLine.options.host;
    devserver::DevServer server(std::move(commandLine.options));
    if (std::string error = server.Start(); !error.empty()) {
        std::cerr << "gamehost-devserver: " << error << "\n";
        return cli::kExitFailed;
    }
    // std::endl flushes, so a program reading the output through a pipe gets the line at once.
    std::cout << "listening on " << host << ":" << server.Port() << std::endl;
    if (server.Game())
        std::cout << "game server listening on " << devserver::kHost << ":" << server.GamePort() << std::endl;

    int signal = 0;
    // A stop signal that arrived during start-up stays pending while blocked and is picked up
    // here.
    sigwait(&stopSignals, &signal);
    server.Stop();
    return cli::kExitOk;
}
