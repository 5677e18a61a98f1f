#pragma once
// A one-line progress report for builds that take a while: rewritten in place on a terminal once a second
// has passed, never printed otherwise (so short builds and piped output stay clean).
#include <chrono>
#include <ostream>

namespace pack {

class ProgressLine {
  public:
    ProgressLine(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}
    ~ProgressLine();

    void Update(size_t done, size_t total);

  private:
    std::ostream& m_out;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace pack
