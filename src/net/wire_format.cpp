/*
 * Frames outgoing bodies and turns received bytes back into messages. Feed gathers bytes until a
 * frame is complete and passes it to its callback, where DecodeBody can inflate, trim, repair and
 * parse it. maxBodyLength bounds both the length a header declares and the size a gzip body
 * inflates to. Between calls only the parser's buffer holds state.
 */
#include "net/wire_format.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "net/utf8.h"

namespace Zivu {
namespace {

// An int32 written as an integer or as a number with a zero fraction (5.0); none otherwise.
std::optional<int32_t> WholeInt32(const Json& value) {
    double d;
    // Unsigned values are read as uint64_t, since one above the int64 range would turn negative if
    // read as signed. A double holds each int32 exactly, so the range test below is exact.
    if (value.is_number_integer())
        d = value.is_number_unsigned() ? static_cast<double>(value.get<uint64_t>())
                                       : static_cast<double>(value.get<int64_t>());
    else if (value.is_number_float())
        d = value.get<double>();
    else
        return std::nullopt;
    if (std::trunc(d) != d || d < std::numeric_limits<int32_t>::min() ||
        d > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(d);
}

}  // namespace

std::string EncodeFrame(std::string_view body) {
    // The zero fill also sets the reserved byte and the compression flag, which marks the body as
    // plain.
    std::string frame(kFrameHeaderSize + body.size(), '\0');
    const uint32_t n = static_cast<uint32_t>(body.size());
    // Lowest byte first: a body of 300 bytes starts with 2C 01 00 00.
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    std::memcpy(frame.data() + kFrameHeaderSize, body.data(), body.size());
    return frame;
}

// The body handed to onFrame is a view into m_buffer, valid only during that call. The callback
// must not call Feed or Clear on this parser, and must copy what it wants to keep.
bool FrameParser::Feed(const char* data, size_t n, const std::function<void(const Frame&)>& onFrame,
                       std::string& error) {
    m_buffer.insert(m_buffer.end(), data, data + n);
    size_t at = 0;
    bool ok = true;
    // A header is looked at only once at least one byte follows it.
    while (m_buffer.size() - at > kFrameHeaderSize) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.data() + at);
        const uint32_t length = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (length > maxBodyLength) {
            error = "declared body length " + std::to_string(length) + " exceeds the limit of " +
                    std::to_string(maxBodyLength) + " bytes";
            ok = false;
            break;
        }
        // An incomplete body stays buffered, header included, and is examined again on the next
        // call.
        if (m_buffer.size() - at - kFrameHeaderSize < length) break;
        onFrame({std::string_view(m_buffer.data() + at + kFrameHeaderSize, length), p[5]});
        at += kFrameHeaderSize + length;
    }
    // Consumed frames are removed once, after the loop, because `at` and the views count on the
    // buffer staying put. With a 10-byte body, 20 received bytes deliver one frame of 16 and keep
    // 4. After an error the refused header stays in front until Clear.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(at));
    return ok;
}

std::optional<std::string> GunzipBody(std::string_view compressed, std::string& error) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        error = "gzip: cannot start the decoder";
        return std::nullopt;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    const size_t chunk = std::max<size_t>(compressed.size() * 5, 64);
    int rc = Z_OK;
    while (rc == Z_OK) {
        const size_t before = out.size();
        out.resize(before + chunk);
        // Taken anew in each round, as the resize may have moved the string's storage.
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = static_cast<uInt>(chunk);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(before + chunk - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the decoder yields nothing more
        // Tested after each chunk, so output can pass the limit by at most one chunk before the
        // body is refused.
        if (out.size() > FrameParser::maxBodyLength) {
            error = "gzip: body inflates beyond the limit of " + std::to_string(FrameParser::maxBodyLength) +
                    " bytes";
            inflateEnd(&z);
            return std::nullopt;
        }
    }
    inflateEnd(&z);
    // Only Z_STREAM_END means the gzip trailer was reached and matched. Empty or cut-off input
    // ends the loop with another code and fails here.
    if (rc != Z_STREAM_END) {
        error = std::string("gzip: ") + (z.msg ? z.msg : "truncated or damaged stream");
        return std::nullopt;
    }
    return out;
}

std::string GzipBody(std::string_view plain) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, which lets the single Z_FINISH call below write the
    // whole stream.
    std::string out(deflateBound(&z, plain.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::optional<ServerMessage> DecodeBody(const FrameParser::Frame& frame, std::string& error) {
    // Declared outside the branch because `text` may point into it until the parse.
    std::string inflated;
    std::string_view text = frame.body;
    if (frame.compression != 0) {
        auto plain = GunzipBody(frame.body, error);
        if (!plain) return std::nullopt;
        inflated = std::move(*plain);
        text = inflated;
    }
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // A stray byte that is not UTF-8 becomes U+FFFD instead of failing the whole message.
    Json j = Json::parse(ReplaceInvalidUtf8(text), nullptr, false);
    // Parsing runs with exceptions off, so malformed text shows up as a discarded value.
    if (j.is_discarded() || !j.is_object()) {
        error = "the message body is not a JSON object";
        return std::nullopt;
    }
    auto e = j.find("e");
    auto r = j.find("r");
    const auto eValue = e == j.end() ? std::nullopt : WholeInt32(*e);
    const auto rValue = r == j.end() ? std::nullopt : WholeInt32(*r);
    if (!eValue || !rValue) {
        error = "the message lacks the integers \"e\" and \"r\"";
        return std::nullopt;
    }
    ServerMessage m;
    m.e = *eValue;
    m.r = *rValue;
    // An absent "p" leaves the optional empty, while an explicit null is stored as a JSON null.
    if (auto p = j.find("p"); p != j.end()) m.p = std::move(*p);
    return m;
}

}  // namespace Zivu
