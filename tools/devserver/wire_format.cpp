/*
 * Turns message bodies into length-prefixed frames and cuts a received byte stream back into
 * bodies, with zlib doing the optional gzip step. EncodeFrame compresses first, because the header
 * carries the length of the payload as it is sent. On the receiving side Append only gathers
 * bytes, and Next takes one frame off the front per call, so a caller repeats Next until it
 * returns NeedMore.
 */
#include "devserver/wire_format.h"

#include <zlib.h>

#include <array>

namespace devserver {
namespace {

// zlib's window bits with 16 added select the gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;

void PutLength(std::string& out, uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
}

// Reads four bytes without a size check, so the caller must already hold a header. The bytes 2c 01
// 00 00 give 300.
uint32_t GetLength(const std::string& bytes) {
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return length;
}

}  // namespace

std::string EncodeFrame(std::string_view body, bool gzip) {
    std::string payload = gzip ? Gzip(body) : std::string(body);
    std::string frame;
    frame.reserve(kFrameHeaderSize + payload.size());
    PutLength(frame, static_cast<uint32_t>(payload.size()));
    frame.push_back('\0');
    frame.push_back(gzip ? '\1' : '\0');
    frame += payload;
    return frame;
}

std::string Gzip(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    // The bound leaves room for the whole stream, so the single Z_FINISH call below can end it
    // without a loop.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

bool Gunzip(std::string_view data, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string result;
    std::array<char, 16384> chunk;
    int status = Z_OK;
    // Input that is cut short ends the loop too: when inflate can make no more progress it returns
    // Z_BUF_ERROR.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        result.append(chunk.data(), chunk.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return false;
    // Assigned only on success; after a failure `out` keeps its old value.
    out = std::move(result);
    return true;
}

void FrameReader::Append(const char* data, size_t size) {
    m_buffer.append(data, size);
}

FrameReader::Result FrameReader::Next(std::string& text, std::string& error) {
    if (m_buffer.size() < kFrameHeaderSize) return Result::NeedMore;
    uint32_t length = GetLength(m_buffer);
    // Checked before waiting for the body, so an oversized length fails as soon as the header is
    // in.
    if (length > kMaxFrameBodySize) {
        error = "frame length " + std::to_string(length) + " is beyond the limit";
        return Result::Error;
    }
    if (m_buffer.size() < kFrameHeaderSize + length) return Result::NeedMore;
    bool gzip = m_buffer[5] != '\0';
    std::string_view body(m_buffer.data() + kFrameHeaderSize, length);
    std::string decoded;
    if (gzip && !Gunzip(body, decoded)) {
        error = "a gzip-flagged frame body is not a gzip stream";
        return Result::Error;
    }
    if (!gzip) decoded.assign(body);
    // Erased only now because `body` points into the buffer.
    m_buffer.erase(0, kFrameHeaderSize + length);
    while (!decoded.empty() && decoded.back() == '\0') decoded.pop_back();
    text = std::move(decoded);
    return Result::Frame;
}

}  // namespace devserver
