#include "command_line.h"

#include <unistd.h>

#include <iostream>

#include "check_skills.h"
#include "content_build.h"
#include "engine/engine_log.h"
#include "inspect.h"
#include "new_content.h"
#include "progress_line.h"
#include "signing.h"
#include "verify.h"

namespace pack {
namespace {

constexpr const char* kUsage =
    "usage: gamehost-pack build CONTENT_FOLDER OUTPUT_FOLDER [--zip] [--platform NAME] [--sign-key KEYFILE]\n"
    "                            [--previous DIR]\n"
    "       gamehost-pack inspect FILE\n"
    "       gamehost-pack verify SERVER_FOLDER [--public-key FILE]\n"
    "       gamehost-pack keygen KEYFILE\n"
    "       gamehost-pack new NAME FOLDER\n"
    "       gamehost-pack check-skills CONTENT_FOLDER\n";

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
        } else if (args[i] == "--sign-key") {
            if (++i == args.size()) return Usage(err, "--sign-key needs a key file");
            options.signKeyFile = args[i];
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
    bool built = false;
    {
        ProgressLine line(err, &err == &std::cerr && isatty(STDERR_FILENO));
        options.progress = [&line](size_t done, size_t total) { line.Update(done, total); };
        built = BuildContent(options, result, error);
    }
    if (!built) {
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

int VerifyFolder(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string folder, publicKey;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--public-key") {
            if (++i == args.size()) return Usage(err, "--public-key needs a file");
            publicKey = args[i];
        } else if (args[i].starts_with("--") || !folder.empty()) {
            return Usage(err, "verify takes one server folder and --public-key FILE");
        } else {
            folder = args[i];
        }
    }
    if (folder.empty()) return Usage(err, "verify needs a server folder");
    const VerifyReport report = VerifyServerFolder(folder, publicKey);
    for (const auto& problem : report.problems) out << problem << "\n";
    if (!report.problems.empty()) return 1;
    out << "ok: " << report.manifests << (report.manifests == 1 ? " manifest, " : " manifests, ")
        << report.bundles << (report.bundles == 1 ? " bundle" : " bundles") << "\n";
    return 0;
}

int MakeKey(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return Usage(err, "keygen needs one key file");
    std::string error;
    if (!Keygen(args[1], error)) {
        err << "gamehost-pack: " << error << "\n";
        return 1;
    }
    out << "secret key: " << args[1] << " (keep it off the update server)\n"
        << "public key: " << args[1] << ".pub\n";
    return 0;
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
    if (args[0] == "verify") return VerifyFolder(args, out, err);
    if (args[0] == "keygen") return MakeKey(args, out, err);
    if (args[0] == "new") return NewContent(args, out, err);
    if (args[0] == "check-skills") {
        if (args.size() != 2) return Usage(err, "check-skills needs one content folder");
        return CheckSkills(args[1], out, err);
    }
    if (args[0] == "--help" || args[0] == "help") {
        out << kUsage;
        return 0;
    }
    return Usage(err, "unknown command " + args[0]);
}

}  // namespace pack
