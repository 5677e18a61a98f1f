#pragma once
// The command-line convention of the project's programs, on CLI11: -h/--help on every command and
// subcommand (exit 0), --version on the program, the exit-status table (cli/exit_status.h) at the end of
// every help, and errors that name the unknown option or command with the nearest known one.
#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace cli {

// Sets up a program's root command before its subcommands are added (they inherit the help footer):
// --version prints "PROGRAM VERSION", every help ends with the exit-status table.
void SetUpProgram(CLI::App& program);

// Adds a command with a one-line `summary` (listed in its parent's help) and a longer `text` that its
// own help shows after the options, before the exit-status table.
CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& summary,
                     const std::string& text = "");

// The command "help [COMMAND]" of a program with commands: the program's help, or the named command's.
class HelpCommand {
  public:
    explicit HelpCommand(CLI::App& program);
    // After the parse: when "help" was the command, prints the help asked for and returns the status.
    std::optional<int> Answer(std::ostream& out, std::ostream& err);

  private:
    CLI::App& m_program;
    CLI::App* m_command;
    std::string m_topic;
};

// Parses `args` (without the program name). Returns nothing when the program goes on; otherwise the
// exit status, after printing the help or the version on `out` (0) or the error on `err` (kExitUsage).
// Option callbacks report a bad value by throwing CLI::ValidationError(message).
std::optional<int> Parse(CLI::App& program, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);

// The message of a parse error: an unknown option or command is named, with the nearest known one.
std::string ErrorMessage(const CLI::App& program, const CLI::ParseError& error);

// For checks made after the parse: prints "COMMAND: MESSAGE" and where its help is on `err`, and returns
// kExitUsage. `command` is the (sub)command the message is about.
int UsageError(const CLI::App& command, const std::string& message, std::ostream& err);

// The deepest subcommand the command line selected (`program` itself when none).
const CLI::App& SelectedCommand(const CLI::App& program);

// "gamehost run": the names from the program down to `command`.
std::string CommandPath(const CLI::App& command);

// The one of `names` that `typed` most likely misspells, or "" when none is close.
std::string Nearest(const std::string& typed, const std::vector<std::string>& names);

}  // namespace cli
