#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

// Frames of the game-server connection, both directions: a 6-byte header (body length as 32-bit
// little-endian, one reserved byte sent as 0, one compression flag) and the body. A flag other than 0
// marks a body that is a gzip stream holding the JSON text.
inline constexpr size_t kFrameHeaderSize = 6;
// Declared lengths above this are taken as a broken peer rather than buffered without end.
inline constexpr uint32_t kMaxFrameBodySize = 64u * 1024u * 1024u;

// A whole frame carrying `body`, gzip-compressed and flagged when `gzip` is set.
std::string EncodeFrame(std::string_view body, bool gzip);

// RFC 1952 gzip stream of `data`.
std::string Gzip(std::string_view data);
// Inflates a gzip stream; false when it is not one or is cut short.
bool Gunzip(std::string_view data, std::string& out);

// Cuts received bytes into frame bodies; the bodies come out inflated when flagged, trailing zero bytes
// dropped.
class FrameReader {
  public:
    enum class Result { Frame, NeedMore, Error };

    void Append(const char* data, size_t size);
    // The next whole frame's text, NeedMore when it has not fully arrived, or Error (with `error`) for a
    // declared length beyond the limit or a flagged body that is not gzip.
    Result Next(std::string& text, std::string& error);

  private:
    std::string m_buffer;
};

}  // namespace devserver
