#pragma once
// An input stream over one entry of an open zip archive, read in pieces. A read error logs
// "<label> cannot read an entry: <reason>" and sets the stream's badbit instead of throwing.
#include <zip.h>

#include <istream>
#include <memory>
#include <string>

namespace engine {

class ZipEntryStream : public std::istream {
  public:
    // Takes ownership of `file`; `archive` stays open while the stream lives.
    ZipEntryStream(std::shared_ptr<zip> archive, zip_file_t* file, std::string label);

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(std::shared_ptr<zip> archive, zip_file_t* file, std::string label, std::istream& owner);
        ~Buffer() override;

      protected:
        int_type underflow() override;

      private:
        std::shared_ptr<zip> m_archive;
        zip_file_t* m_file;
        std::string m_label;
        std::istream& m_owner;
        char m_piece[8192];
    };
    Buffer m_buffer;
};

}  // namespace engine
