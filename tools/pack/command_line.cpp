#include "command_line.h"

#include "content_build.h"
#include "engine/engine_log.h"
#include "inspect.h"
#include "new_content.h"

namespace pack {
namespace {

constexpr const char* kUsage =
    "usage: gamehost-pack build CONTENT_FOLDER OUTPUT_FOLDER [--zip] [--platform NAME] [--previous DIR]\n"
    "       gamehost-pack inspect FILE\n"
    "       gamehost-pack new NAME FOLDER\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "gamehost-pack: " << why << "\n" << kUsage;
    return 2;
}

int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BuildOptions options;
    std::vector<std::string> folders;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--zip") {
            options.zip = true;
        } else if (args[i] == "--platform") {
            if (++i == args.size()) return Usage(err, "--platform needs a name");
            options.platform = args[i];
        } else if (args[i] == "--previous") {
            if (++i == args.size()) return Usage(err, "--previous needs a folder");
            options.previousFolder = args[i];
        } else if (args[i].starts_with("--")) {
            return Usage(err, "unknown option " + args[i]);
        } else {
            folders.push_back(args[i]);
        }
    }
    if (folders.size() != 2) return Usage(err, "build needs a content folder and an output folder");
    options.contentFolder = folders[0];
    options.outputFolder = folders[1];
    BuildResult result;
    std::string error;
    if (!BuildContent(options, result, error)) {
        err << "gamehost-pack: refused: " << error << "\n";
        return 1;
    }
    out << "built " << result.bundles << (result.bundles == 1 ? " bundle" : " bundles") << " and manifest "
        << result.versionedName << "\n"
        << "update server files: " << result.serverFolder << "\n"
        << "application package: " << result.appPackage << "\n";
    for (const std::string& warning : result.warnings) err << "gamehost-pack: warning: " << warning << "\n";
    return 0;
}

int InspectFile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return Usage(err, "inspect needs one file");
    // The report carries every error; the engine log would only repeat them on stderr.
    const bool logged = engine::EngineLog::DefaultOutput();
    engine::EngineLog::SetDefaultOutput(false);
    nlohmann::ordered_json report;
    std::string error;
    const bool read = Inspect(args[1], report, error);
    engine::EngineLog::SetDefaultOutput(logged);
    if (!read) {
        err << "gamehost-pack: " << error << "\n";
        return 1;
    }
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return report["errors"].empty() ? 0 : 1;
}

int NewContent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 3) return Usage(err, "new needs a game name and a folder");
    std::string error;
    if (!WriteNewContent(args[1], args[2], error)) {
        err << "gamehost-pack: " << error << "\n";
        return 1;
    }
    out << "wrote the content of \"" << args[1] << "\" to " << args[2] << "; see " << args[2]
        << "/README.md\n";
    return 0;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err, "no command");
    if (args[0] == "build") return Build(args, out, err);
    if (args[0] == "inspect") return InspectFile(args, out, err);
    if (args[0] == "new") return NewContent(args, out, err);
    if (args[0] == "--help" || args[0] == "help") {
        out << kUsage;
        return 0;
    }
    return Usage(err, "unknown command " + args[0]);
}

}  // namespace pack
