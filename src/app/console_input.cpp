/*
 * Gathers standard input into a queue of complete lines and hands out one per Poll call without
 * waiting for more. On a terminal, readline collects the characters and delivers each line to a
 * static handler, which finds the object through a global pointer. Otherwise raw chunks are split
 * at newlines and the unfinished tail stays for the next read. Both ways fill the same queue and
 * set the same ended flag.
 */
#include "app/console_input.h"

#include <poll.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace app {
namespace {

ConsoleInput* g_input = nullptr;  // readline's line handler takes no context

bool Readable() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes poll return at once. A closed pipe also counts as readable, so the
    // read that follows can notice the end of input.
    return ::poll(&fd, 1, 0) > 0;
}

}  // namespace

ConsoleInput::ConsoleInput() : m_interactive(::isatty(STDIN_FILENO) != 0) {
    if (m_interactive) g_input = this;
}

ConsoleInput::~ConsoleInput() {
    if (!m_interactive) return;
    if (m_reading) rl_callback_handler_remove();
    g_input = nullptr;
}

// Readline shows the prompt when its handler is installed; the handler is removed with each line, so the
// line's output comes before the next prompt.
void ConsoleInput::OnReadlineLine(char* line) {
    if (!g_input) return;
    rl_callback_handler_remove();
    g_input->m_reading = false;
    if (!line) {
        g_input->m_ended = true;
        std::fputc('\n', stdout);
        return;
    }
    // Empty lines are delivered too, but stay out of the history.
    if (*line) add_history(line);
    g_input->m_lines.emplace_back(line);
    // Readline hands over a malloc'ed line, which is released once the queue holds its own copy.
    std::free(line);
}

void ConsoleInput::SetPrompt(const char* prompt) {
    // Only the pointer is kept, so the text must outlive its use as a prompt; string literals do.
    m_prompt = prompt;
}

void ConsoleInput::ReadPipe() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_ended = true;
        // A last line without a newline is still delivered.
        if (!m_partial.empty()) m_lines.push_back(std::move(m_partial));
        m_partial.clear();
        return;
    }
    m_partial.append(buffer, static_cast<size_t>(n));
    // With "ab" pending, a chunk "c\r\nd" queues "abc" and leaves "d" pending.
    for (size_t end; (end = m_partial.find('\n')) != std::string::npos;) {
        std::string line = m_partial.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(std::move(line));
        m_partial.erase(0, end + 1);
    }
}

std::optional<std::string> ConsoleInput::Poll() {
    // The prompt waits until earlier lines have been handed out.
    if (m_interactive && !m_reading && !m_ended && m_lines.empty()) {
        rl_callback_handler_install(m_prompt, &ConsoleInput::OnReadlineLine);
        m_reading = true;
    }
    while (!m_ended && m_lines.empty() && Readable()) {
        if (m_interactive)
            rl_callback_read_char();
        else
            ReadPipe();
    }
    if (m_lines.empty()) return std::nullopt;
    std::string line = std::move(m_lines.front());
    m_lines.pop_front();
    return line;
}

}  // namespace app
