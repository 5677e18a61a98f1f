#pragma once
// A build writes into a fresh folder beside its output and puts it in place only at the end, so a refused
// or failed build leaves no half-written output and an earlier output untouched.
#include <string>

namespace pack {

class OutputFolder {
  public:
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    // Removes the temporary folder unless it was committed.
    ~OutputFolder();

    // Makes the temporary folder beside `target` (creating `target`'s parent when needed).
    bool Begin(const std::string& target, std::string& error);
    const std::string& path() const { return m_temporary; }
    // Replaces `target` (a previous output included) with the temporary folder.
    bool Commit(std::string& error);

  private:
    std::string m_target;
    std::string m_temporary;
};

}  // namespace pack
