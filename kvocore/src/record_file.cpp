#include "record_file.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kvocore {

void RecordFile::Write(const nlohmann::json& entry) {
    if (m_path.empty()) return;
    // The host's strings may not be valid UTF-8; replace bad bytes rather than lose the line.
    std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::ofstream out(m_path, std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out && !m_reportedFailure) {
        m_reportedFailure = true;
        std::fprintf(stderr, "kvocore: cannot write the record file \"%s\"\n", m_path.c_str());
    }
}

}  // namespace kvocore
