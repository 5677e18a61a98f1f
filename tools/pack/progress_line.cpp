/*
 * Redraws one terminal line after a carriage return; the destructor adds the newline if anything
 * was shown.
 */
#include "progress_line.h"

namespace pack {

ProgressLine::~ProgressLine() {
    if (m_shown) m_out << "\n" << std::flush;
}

void ProgressLine::Update(size_t done, size_t total) {
    if (!m_terminal) return;
    if (!m_shown && std::chrono::steady_clock::now() - m_start < std::chrono::seconds(1)) return;
    m_shown = true;
    m_out << "\rpacking bundles: " << done << " of " << total << std::flush;
}

}  // namespace pack
