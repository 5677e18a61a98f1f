#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace kvocore {

// Appends what the sandbox "shows" or "sends" (screens, shares, pushes, analytics events, crash
// reports) to the record file as one JSON object per line, so a test can see it arrive. Nothing is
// written without a file. Callers hold the sandbox lock, which orders the lines.
class RecordFile {
  public:
    explicit RecordFile(std::string path) : m_path(std::move(path)) {}

    void Write(const nlohmann::json& entry);

  private:
    std::string m_path;
    bool m_reportedFailure = false;
};

}  // namespace kvocore
