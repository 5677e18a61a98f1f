#include "demo_options.h"

namespace demo {

std::optional<DemoOptions> ParseDemoOptions(const std::vector<std::string>& args, std::string& error) {
    using app::PromptAnswer;
    DemoOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const app::ViewOptionResult view = app::ParseViewOption(args, i, o.view, error);
        if (view == app::ViewOptionResult::Bad) return std::nullopt;
        if (view == app::ViewOptionResult::Taken) continue;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--yes" || a == "--no") {
            const PromptAnswer answer = a == "--yes" ? PromptAnswer::Yes : PromptAnswer::No;
            if (o.answer != PromptAnswer::Ask && o.answer != answer) {
                error = "--yes and --no exclude each other";
                return std::nullopt;
            }
            o.answer = answer;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--audio-out" && hasValue) {
            o.audioOut = args[++i];
        } else if (a == "--data" && hasValue) {
            o.dataDir = args[++i];
        } else if (a == "--network" && hasValue) {
            if (!app::ParseNetwork(args[++i], o.network)) {
                error = "unknown network \"" + args[i] + "\" (wifi, carrier, none)";
                return std::nullopt;
            }
        } else if (a == "--seconds" && hasValue) {
            if (!app::ParseSeconds(args[++i], o.seconds)) {
                error = "--seconds takes a number of seconds, not \"" + args[i] + "\"";
                return std::nullopt;
            }
        } else if (a == "--data" || a == "--network" || a == "--seconds" || a == "--audio-out") {
            error = "option " + a + " needs a value";
            return std::nullopt;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (!app::CheckViewOptions(o.view, error)) return std::nullopt;
    return o;
}

const char* DemoUsageText() {
    static const std::string text =
        std::string(
            "usage: gamehost-demo [OPTIONS]\n"
            "\n"
            "Packs the demo content, starts the local servers and plays the update to the login screen,\n"
            "showing the player's windows and the download on the terminal.\n"
            "\n"
            "  --data DIR                  data folder (default: ~/.local/share/gamehost/demo)\n"
            "  --network wifi|carrier|none internet reachability the game sees (default: wifi); carrier "
            "asks\n"
            "                              before a download of 1 MiB or more\n"
            "  --yes | --no                answer that question (default: ask on a terminal, else no)\n"
            "  --seconds S                 give up after S seconds\n"
            "  --audio-out FILE.wav        write the game's sound into FILE.wav instead of the device\n"
            "  --mute                      play no sound\n") +
        app::ViewUsageText(2) +
        "                              with --window the player presses the login button\n" +
        "  --help                      show this text\n"
        "\n"
        "exit status: 0 when the login screen showed, the game's exit status when it quit, 2 for a bad\n"
        "command line or unusable demo content, 124 when the time limit passed\n";
    return text.c_str();
}

}  // namespace demo
