/*
 * Turns an argument list into one command's run and its exit status. Each Add...Command function
 * registers a command whose callback, when parsing selects it, stores a closure in the shared
 * `work`; RunCommandLine runs that closure after the parser and the help command have had their
 * say. The functions the closures call print through the two streams they are given and return the
 * status. Option values live behind shared pointers, as they are filled in after the registering
 * function has returned.
 */
#include "command_line.h"

#include <unistd.h>

#include <functional>
#include <iostream>

#include "check_skills.h"
#include "cli/command_line_convention.h"
#include "content_build.h"
#include "engine/engine_log.h"
#include "inspect.h"
#include "new_content.h"
#include "progress_line.h"
#include "signing.h"
#include "verify.h"

namespace pack {
namespace {

// The work of the command the line selected, run once the whole line parsed.
using Work = std::function<int(std::ostream& out, std::ostream& err)>;

// The positionals a command needs, each named in its help; a missing one is a usage error naming it.
void AddRequired(CLI::App& command, const std::string& name, std::string& value, const std::string& help) {
    // The parser writes through `value` when it runs, so the string must outlive this call. The
    // empty type name keeps a type label out of the help.
    command.add_option(name, value, help)->required()->type_name("");
}

// Works on a copy of the options, since the progress callback is set here and `given` is const.
int Build(const BuildOptions& given, std::ostream& out, std::ostream& err) {
    BuildOptions options = given;
    BuildResult result;
    std::string error;
    bool built = false;
    {
        // The block ends the progress line's life before the messages below are written. Its flag
        // is true only when `err` is std::cerr itself and stderr is a terminal, as isatty knows
        // the descriptor but not which stream was passed.
        ProgressLine line(err, &err == &std::cerr && isatty(STDERR_FILENO));
        // Holds `line` by reference, so the callback must not be called after this block.
        // BuildContent hands it to the bundle threads, which call it one at a time and are joined
        // before BuildBundles returns.
        options.progress = [&line](size_t done, size_t total) { line.Update(done, total); };
        built = BuildContent(options, result, error);
    }
    if (!built) {
        err << "gamehost-pack: refused: " << error << "\n";
        return cli::kExitFailed;
    }
    out << "built " << result.bundles << (result.bundles == 1 ? " bundle" : " bundles") << " and manifest "
        << result.versionedName << "\n"
        << "update server files: " << result.serverFolder << "\n"
        << "application package: " << result.appPackage << "\n";
    // Warnings do not change the exit status: the build stands.
    for (const std::string& warning : result.warnings) err << "gamehost-pack: warning: " << warning << "\n";
    return cli::kExitOk;
}

void AddBuildCommand(CLI::App& program, Work& work) {
    // The callback's copy of this pointer keeps the options alive while parsing fills them, and
    // the copy inside `work` keeps them until the command has run.
    auto options = std::make_shared<BuildOptions>();
    CLI::App* build =
        cli::AddCommand(program, "build", "Build a content folder into packages and update files",
                        "Builds CONTENT_FOLDER into OUTPUT_FOLDER: OUTPUT_FOLDER/app is the application\n"
                        "package, OUTPUT_FOLDER/Bundles the update server's files (docs/content-build.md).");
    AddRequired(*build, "CONTENT_FOLDER", options->contentFolder, "the content folder (holding build.json)");
    AddRequired(*build, "OUTPUT_FOLDER", options->outputFolder, "the output folder");
    build->add_flag("--zip", options->zip, "write the application package as app.zip");
    build
        ->add_option("--platform", options->platform,
                     "the platform folder of the update files (default Android)")
        ->type_name("NAME");
    build->add_option("--sign-key", options->signKeyFile, "sign the manifest with this secret key (keygen)")
        ->type_name("KEYFILE");
    build
        ->add_option("--previous", options->previousFolder,
                     "the previous output folder: warn of bundles that changed but kept their size")
        ->type_name("DIR");
    build->callback(
        [&work, options] { work = [options](auto& out, auto& err) { return Build(*options, out, err); }; });
}

// Fails in two ways: a file Inspect cannot report on gives one message on `err` and no report,
// while a file that reads with errors still has its report printed before the status 1.
int InspectFile(const std::string& file, std::ostream& out, std::ostream& err) {
    // The report carries every error; the engine log would only repeat them on stderr.
    const bool logged = engine::EngineLog::DefaultOutput();
    engine::EngineLog::SetDefaultOutput(false);
    nlohmann::ordered_json report;
    std::string error;
    const bool read = Inspect(file, report, error);
    // Put back before either outcome is handled, so the setting is the caller's again on both
    // paths.
    engine::EngineLog::SetDefaultOutput(logged);
    if (!read) {
        err << "gamehost-pack: " << error << "\n";
        return cli::kExitFailed;
    }
    // Invalid UTF-8 in the report's strings becomes the replacement character; the library's
    // default handler would throw instead.
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return report["errors"].empty() ? cli::kExitOk : cli::kExitFailed;
}

void AddInspectCommand(CLI::App& program, Work& work) {
    auto file = std::make_shared<std::string>();
    CLI::App* inspect =
        cli::AddCommand(program, "inspect", "Show what a bundle, manifest, version file or pack holds",
                        "Prints a JSON report of FILE; exits with 1 when it reads with errors or is\n"
                        "none of those.");
    AddRequired(*inspect, "FILE", *file, "the file");
    inspect->callback(
        [&work, file] { work = [file](auto& out, auto& err) { return InspectFile(*file, out, err); }; });
}

// Problems go to `out` as the command's result, and the counts are printed only when there are
// none.
int VerifyFolder(const std::string& folder, const std::string& publicKey, std::ostream& out) {
    const VerifyReport report = VerifyServerFolder(folder, publicKey);
    for (const auto& problem : report.problems) out << problem << "\n";
    if (!report.problems.empty()) return cli::kExitFailed;
    out << "ok: " << report.manifests << (report.manifests == 1 ? " manifest, " : " manifests, ")
        << report.bundles << (report.bundles == 1 ? " bundle" : " bundles") << "\n";
    return cli::kExitOk;
}

void AddVerifyCommand(CLI::App& program, Work& work) {
    auto folder = std::make_shared<std::string>();
    auto publicKey = std::make_shared<std::string>();
    CLI::App* verify =
        cli::AddCommand(program, "verify", "Check a served folder before it goes live",
                        "Checks every manifest of SERVER_FOLDER (a platform folder of the update files)\n"
                        "against its bundles; prints each problem and exits with 1 when there is one.");
    AddRequired(*verify, "SERVER_FOLDER", *folder, "the served platform folder");
    verify->add_option("--public-key", *publicKey, "also check the manifests' signatures with this key")
        ->type_name("FILE");
    verify->callback([&work, folder, publicKey] {
        work = [folder, publicKey](auto& out, auto&) { return VerifyFolder(*folder, *publicKey, out); };
    });
}

// Keygen returns only success or failure, so the ".pub" name printed here is composed from `file`
// and must match what Keygen writes.
int MakeKey(const std::string& file, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!Keygen(file, error)) {
        err << "gamehost-pack: " << error << "\n";
        return cli::kExitFailed;
    }
    out << "secret key: " << file << " (keep it off the update server)\n"
        << "public key: " << file << ".pub\n";
    return cli::kExitOk;
}

void AddKeygenCommand(CLI::App& program, Work& work) {
    auto file = std::make_shared<std::string>();
    CLI::App* keygen = cli::AddCommand(program, "keygen", "Make a signing key pair (KEYFILE and KEYFILE.pub)",
                                       "See docs/content-signing.md.");
    AddRequired(*keygen, "KEYFILE", *file, "the secret key's file");
    keygen->callback(
        [&work, file] { work = [file](auto& out, auto& err) { return MakeKey(*file, out, err); }; });
}

// The README.md named in the message must be among the files WriteNewContent writes.
int NewContent(const std::string& name, const std::string& folder, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!WriteNewContent(name, folder, error)) {
        err << "gamehost-pack: " << error << "\n";
        return cli::kExitFailed;
    }
    out << "wrote the content of \"" << name << "\" to " << folder << "; see " << folder << "/README.md\n";
    return cli::kExitOk;
}

void AddNewCommand(CLI::App& program, Work& work) {
    auto name = std::make_shared<std::string>();
    auto folder = std::make_shared<std::string>();
    CLI::App* command =
        cli::AddCommand(program, "new", "Write a new game's minimal content folder",
                        "Writes a complete, minimal content folder for the game NAME into FOLDER (new or\n"
                        "empty) that packs and runs to the login screen (docs/content-build.md).");
    AddRequired(*command, "NAME", *name, "the game's name (letters, digits, _ and -)");
    AddRequired(*command, "FOLDER", *folder, "the folder to write");
    command->callback([&work, name, folder] {
        work = [name, folder](auto& out, auto& err) { return NewContent(*name, *folder, out, err); };
    });
}

void AddCheckSkillsCommand(CLI::App& program, Work& work) {
    auto folder = std::make_shared<std::string>();
    CLI::App* command =
        cli::AddCommand(program, "check-skills", "Check the skill timelines' asset paths",
                        "Names each asset a skill timeline of CONTENT_FOLDER refers to that the\n"
                        "folder does not hold; exit status 1 when one is missing.");
    AddRequired(*command, "CONTENT_FOLDER", *folder, "the content folder to check");
    command->callback([&work, folder] {
        // CheckSkills returns a plain 0 or 1 instead of the cli constants, and that value is
        // passed on unchanged as the exit status.
        work = [folder](auto& out, auto& err) { return CheckSkills(*folder, out, err); };
    });
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App program("gamehost-pack: builds game content into application packages and update files",
                     "gamehost-pack");
    cli::SetUpProgram(program);
    // Declared before the commands are added, as their callbacks hold a reference to it; it stays
    // empty until one of them runs.
    Work work;
    AddBuildCommand(program, work);
    AddInspectCommand(program, work);
    AddVerifyCommand(program, work);
    AddKeygenCommand(program, work);
    AddNewCommand(program, work);
    AddCheckSkillsCommand(program, work);
    cli::HelpCommand help(program);
    // Either call may settle the run with a status of its own, in which case no work is done.
    if (const auto status = cli::Parse(program, args, out, err)) return *status;
    if (auto status = help.Answer(out, err)) return *status;
    // The line parsed but no command's callback ran. The list in this message is written by hand,
    // so a new command has to be added to it too.
    if (!work)
        return cli::UsageError(
            program, "a command is needed (build, inspect, verify, keygen, new, check-skills)", err);
    return work(out, err);
}

}  // namespace pack
