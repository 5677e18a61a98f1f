/*
 * Builds the shared command-line behaviour on CLI11. SetUpProgram comes first, then the commands
 * are added, then Parse turns CLI11's exceptions into output and an exit status. Error texts are
 * made by finding the selected command and comparing the typed word with the known names by edit
 * distance. HelpCommand is asked after a parse that returned nothing.
 */
#include "cli/command_line_convention.h"

#include <algorithm>

#include "cli/version.h"

namespace cli {
namespace {

// Edits (insert, delete, replace, swap of neighbours) that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
    // Cell d[i][j] is the distance between the first i characters of `a` and the first j of `b`.
    // Row and column 0 stand for an empty prefix, where the distance is the other prefix's length.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost one edit instead of two replacements: "rnu" and "run"
            // are 1 apart. The step goes back two cells in both directions, hence the check that i
            // and j exceed 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// CLI11 stores names without dashes; they are put back so that the names compare with the word as
// typed.
std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

std::vector<std::string> CommandNames(const CLI::App& command) {
    std::vector<std::string> names;
    // The filter accepts every subcommand, because CLI11's call without a filter returns just the
    // parsed ones.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::string WithHint(std::string message, const std::string& nearest) {
    if (!nearest.empty()) message += " (did you mean " + nearest + "?)";
    return message;
}

// The first argument that no option or command took.
std::string ExtrasMessage(const CLI::App& program) {
    const CLI::App& command = SelectedCommand(program);
    // The leftovers may be held by the selected command or by the root, so the root is asked when
    // the command has none.
    std::vector<std::string> extras = command.remaining();
    if (extras.empty()) extras = program.remaining();
    if (extras.empty()) return "unexpected arguments";
    const std::string& first = extras.front();
    // A lone "-" is treated as a plain argument, not as an option.
    if (first.size() > 1 && first[0] == '-') {
        // Cuts off an attached value, so "--sed=5" is compared and reported as "--sed". Without an
        // "=", find gives npos and the whole word is kept.
        const std::string name = first.substr(0, first.find('='));
        return WithHint("unknown option " + name, Nearest(name, OptionNames(command)));
    }
    // A stray word counts as a mistyped command just when no command was selected and the program
    // has some; after a command it is an unexpected argument.
    if (&command == &program && !CommandNames(program).empty())
        return WithHint("unknown command \"" + first + "\"", Nearest(first, CommandNames(program)));
    return "unexpected argument \"" + first + "\"";
}

// CLI11 says "--data: 1 required TEXT missing" for an option given last without its value.
std::string MismatchMessage(const std::string& what) {
    // "--data: 1 required TEXT missing" becomes "option --data needs a value". Other mismatch
    // texts pass through unchanged.
    const size_t colon = what.find(':');
    if (colon != std::string::npos && what.ends_with(" missing") &&
        what.find(" required ") != std::string::npos)
        return "option " + what.substr(0, colon) + " needs a value";
    return what;
}

// The help of `command`, its usage line starting with the program's name.
std::string HelpOf(const CLI::App& command) {
    const CLI::App* parent = command.get_parent();
    // CLI11 puts the given prefix before the command's own name, so the parent's path is passed,
    // not the command's.
    return parent ? command.help(CommandPath(*parent)) : command.help();
}

}  // namespace

void SetUpProgram(CLI::App& program) {
    program.set_version_flag("--version", program.get_name() + " " + kVersion, "Show the version and exit");
    program.set_help_flag("-h,--help", "Show this help and exit");
    program.footer(kExitStatusTable);
    program.get_formatter()->column_width(34);
    // CLI11 copies these defaults into options and subcommands when they are created, so this must
    // run before they are added.
    program.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);  // the last one counts
}

CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& summary,
                     const std::string& text) {
    CLI::App* command = parent.add_subcommand(name, summary);
    // This replaces the footer inherited from the parent, so the exit-status table has to be
    // appended again.
    if (!text.empty()) command->footer(text + "\n\n" + kExitStatusTable);
    return command;
}

HelpCommand::HelpCommand(CLI::App& program)
    : m_program(program), m_command(AddCommand(program, "help", "Show this help, or a command's, and exit")) {
    // CLI11 keeps a reference to m_topic and writes it during the parse, so this object must stay
    // alive and in place until then. The name has no dashes, which makes the argument positional.
    m_command->add_option("COMMAND", m_topic, "the command whose help to show")->type_name("");
    program.require_subcommand(0, 1);  // one command at most, so "help run" names "run" and does not run it
}

std::optional<int> HelpCommand::Answer(std::ostream& out, std::ostream& err) {
    // Must be tested before the clear below, which also resets the parsed state of "help". The
    // topic survives the clear, since it lives in this object.
    if (!m_command->parsed()) return std::nullopt;
    m_program.clear();  // else the help shown is that of the command "help"
    if (m_topic.empty()) {
        out << m_program.help();
        return kExitOk;
    }
    // Matches the exact names of the program's direct commands, whether parsed or not.
    const std::vector<CLI::App*> named =
        m_program.get_subcommands([this](CLI::App* sub) { return sub->get_name() == m_topic; });
    if (named.empty())
        return UsageError(
            *m_command,
            WithHint("unknown command \"" + m_topic + "\"", Nearest(m_topic, CommandNames(m_program))), err);
    out << HelpOf(*named.front());
    return kExitOk;
}

std::optional<int> Parse(CLI::App& program, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        // The help and version exceptions derive from ParseError in CLI11, so their handlers must
        // stay ahead of the general one.
        program.parse(reversed);
        return std::nullopt;
    } catch (const CLI::CallForHelp&) {
        out << program.help();  // the help of the selected subcommand
        return kExitOk;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        // Values are checked before the help flag is seen: asking for help still gets it.
        if (std::find_if(args.begin(), args.end(),
                         [](const std::string& a) { return a == "-h" || a == "--help"; }) != args.end()) {
            out << HelpOf(SelectedCommand(program));
            return kExitOk;
        }
        // Reported under the selected command, so the hint points to the help that lists the
        // relevant options.
        return UsageError(SelectedCommand(program), ErrorMessage(program, error), err);
    }
}

// The exception's type picks the wording. Other errors, such as a ValidationError thrown by an
// option callback, keep their own text.
std::string ErrorMessage(const CLI::App& program, const CLI::ParseError& error) {
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) return ExtrasMessage(program);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return MismatchMessage(error.what());
    return error.what();
}

int UsageError(const CLI::App& command, const std::string& message, std::ostream& err) {
    const std::string path = CommandPath(command);
    err << path << ": " << message << "\n"
        << "Run '" << path << " --help' for the options.\n";
    return kExitUsage;
}

// Walks down one level at a time, taking the first parsed subcommand, until a level has none. The
// result refers into the CLI11 tree and is valid as long as `program` is.
const CLI::App& SelectedCommand(const CLI::App& program) {
    const CLI::App* command = &program;
    for (;;) {
        const std::vector<const CLI::App*> selected =
            command->get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
        if (selected.empty()) return *command;
        command = selected.front();
    }
}

std::string CommandPath(const CLI::App& command) {
    std::string path = command.get_name();
    // Climbs from the command to the root, putting each parent's name in front.
    for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    return path;
}

std::string Nearest(const std::string& typed, const std::vector<std::string>& names) {
    // Short names allow one edit, longer ones two, long ones three.
    std::string best;
    // Starts one above the allowed distance, so the strict comparison below accepts the limit
    // itself. For the three letters of "rnu" it starts at 2, and "run" at distance 1 is accepted.
    size_t bestDistance = (typed.size() <= 3 ? 1 : typed.size() <= 8 ? 2 : 3) + 1;
    for (const std::string& name : names) {
        const size_t distance = EditDistance(typed, name);
        // On a tie the earlier name stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    return best;
}

}  // namespace cli
