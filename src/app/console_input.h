#pragma once
// Lines of the console's input, read without blocking so frames go on while the user types: readline's
// callback interface on a terminal (editing, history), plain reads from a pipe or file.
#include <deque>
#include <optional>
#include <string>

namespace app {

class ConsoleInput {
  public:
    ConsoleInput();
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    bool interactive() const { return m_interactive; }
    // Reads what stdin has now; the next complete line, if any.
    std::optional<std::string> Poll();
    // No more lines will come.
    bool ended() const { return m_ended && m_lines.empty(); }
    // The prompt of the next line (on a terminal only): "> ", or ">> " while a statement is unfinished.
    void SetPrompt(const char* prompt);

  private:
    static void OnReadlineLine(char* line);
    void ReadPipe();

    bool m_interactive = false;
    bool m_reading = false;  // readline's handler is installed (its prompt is showing)
    bool m_ended = false;
    const char* m_prompt = "> ";
    std::string m_partial;            // pipe bytes after the last newline
    std::deque<std::string> m_lines;  // complete lines not yet handed out
};

}  // namespace app
