#pragma once
// The game server's frame format, both directions (little-endian):
//   4 bytes body length | 1 byte reserved (0) | 1 byte compression flag (0 plain, else gzip) | body
// Bodies are UTF-8 JSON; trailing zero bytes of a received body are not part of the text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/request_body.h"

namespace Zivu {

inline constexpr size_t kFrameHeaderSize = 6;

std::string EncodeFrame(std::string_view body);

// Collects received bytes and cuts them into bodies. Any thread, one at a time.
class FrameParser {
  public:
    // The largest body length a header may declare; a larger one is a read error, so a corrupt or hostile
    // header cannot grow the buffer without bound.
    static inline size_t maxBodyLength = 16 * 1024 * 1024;

    struct Frame {
        std::string_view body;
        uint8_t compression;
    };
    // Appends `n` bytes and hands each complete frame to `onFrame`, in order. Returns false with `error`
    // set when a header declares more than maxBodyLength; the bytes before that stay delivered.
    bool Feed(const char* data, size_t n, const std::function<void(const Frame&)>& onFrame,
              std::string& error);
    void Clear() { m_buffer.clear(); }
    size_t pending() const { return m_buffer.size(); }

  private:
    std::vector<char> m_buffer;
};

struct ServerMessage {
    int32_t e = 0;
    int32_t r = 0;
    std::optional<Json> p;
};

// Inflates (when flagged), drops trailing zeros and parses one body; none with `error` set on failure.
std::optional<ServerMessage> DecodeBody(const FrameParser::Frame& frame, std::string& error);

// Gzip (RFC 1952) compression and decompression of whole buffers.
std::optional<std::string> GunzipBody(std::string_view compressed, std::string& error);
std::string GzipBody(std::string_view plain);

}  // namespace Zivu
