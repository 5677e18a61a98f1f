// gamehost-devserver: the local update server, web service and game server of the demo and the tests.
// Prints "listening on 127.0.0.1:PORT" as its first line and runs until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>

#include <pthread.h>

#include "devserver/command_line.h"
#include "devserver/dev_server.h"

int main(int argc, char** argv) {
    devserver::CommandLine commandLine;
    if (std::string error = devserver::ParseCommandLine(argc, argv, commandLine); !error.empty()) {
        std::cerr << "gamehost-devserver: " << error << "\n" << devserver::Usage();
        return 2;
    }
    if (commandLine.help) {
        std::cout << devserver::Usage();
        return 0;
    }
    if (!commandLine.quiet)
        commandLine.options.log = [](const std::string& line) { std::cerr << line + "\n"; };

    // The server threads inherit this mask, so the stop signals reach only the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    devserver::DevServer server(std::move(commandLine.options));
    if (std::string error = server.Start(); !error.empty()) {
        std::cerr << "gamehost-devserver: " << error << "\n";
        return 1;
    }
    std::cout << "listening on " << devserver::kHost << ":" << server.Port() << std::endl;
    if (server.Game())
        std::cout << "game server listening on " << devserver::kHost << ":" << server.GamePort() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
