/*
 * Checks Ed25519 signatures and computes SHA-256 digests with libsodium, with keys, signatures and
 * digests written as hexadecimal text. ReadHashes() joins the parts: it verifies the signature on
 * the first line over the rest of the list, and only then splits the rest into digests and names.
 * Functions that call libsodium ask SodiumReady() first and report failure as false or an empty
 * string.
 */
#include "assets/content_signature.h"

#include <sodium.h>

#include <cstdio>
#include <memory>

namespace Strata {
namespace {

bool SodiumReady() {
    // sodium_init() gives 0 on the first call, 1 when already initialised and -1 on failure. The
    // static runs it once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ContentSignature::ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // char may be signed, so a byte such as 0xAF would give a negative index without this
        // cast; with it the digits are 'a' and 'f'.
        const auto b = static_cast<unsigned char>(c);
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// `bytes` changes only on success. Empty text is valid and gives no bytes, so callers check the
// length they need themselves.
bool ContentSignature::FromHex(std::string_view hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<char>(high * 16 + low);
    }
    bytes = std::move(out);
    return true;
}

bool ContentSignature::ReadPublicKey(std::string_view text, std::string& key, std::string& error) {
    text = Trim(text);
    constexpr std::string_view kLabel = "ed25519-public-key ";
    // The label is optional: bare digits are accepted as well, with blanks around them ignored.
    if (text.starts_with(kLabel)) text = Trim(text.substr(kLabel.size()));
    std::string bytes;
    if (!FromHex(text, bytes) || bytes.size() != kPublicKeyBytes) {
        error = "not an Ed25519 public key (64 hexadecimal digits)";
        return false;
    }
    key = std::move(bytes);
    return true;
}

// Only the signature text is trimmed. The message is taken byte for byte, so even a changed line
// ending makes the check fail.
bool ContentSignature::Verify(std::string_view message, std::string_view signatureText,
                              const std::string& publicKey) {
    std::string signature;
    if (!SodiumReady() || publicKey.size() != kPublicKeyBytes || !FromHex(Trim(signatureText), signature) ||
        signature.size() != kSignatureBytes)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::string ContentSignature::Sha256(std::string_view bytes) {
    if (!SodiumReady()) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return ToHex({reinterpret_cast<const char*>(digest), sizeof digest});
}

std::string ContentSignature::FileSha256(const std::string& path) {
    if (!SodiumReady()) return {};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    constexpr std::size_t kPiece = 1 << 16;
    auto buffer = std::make_unique<unsigned char[]>(kPiece);
    std::size_t n = 0;
    // Hashing in pieces of 64 KiB keeps memory use the same for a file of any size.
    while ((n = std::fread(buffer.get(), 1, kPiece, file.get())) > 0)
        crypto_hash_sha256_update(&state, buffer.get(), n);
    // fread() returns 0 on an error as well as at the end; without this test a partly read file
    // would get the digest of its first part.
    if (std::ferror(file.get())) return {};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return ToHex({reinterpret_cast<const char*>(digest), sizeof digest});
}

bool ContentSignature::ReadHashes(std::string_view text, const std::string& publicKey,
                                  std::map<std::string, std::string>& digests, std::string& error) {
    const auto firstEnd = text.find('\n');
    constexpr std::string_view kLabel = "ed25519 ";
    if (firstEnd == std::string_view::npos || !text.starts_with(kLabel)) {
        error = "the list does not start with its signature";
        return false;
    }
    // The signed part starts after the first newline, since a signature cannot cover itself.
    const std::string_view body = text.substr(firstEnd + 1);
    if (!Verify(body, text.substr(kLabel.size(), firstEnd - kLabel.size()), publicKey)) {
        error = "the list's signature is wrong";
        return false;
    }
    // Filled apart from `digests`, so a bad line further down leaves the caller's map as it was.
    std::map<std::string, std::string> read;
    std::string_view rest = body;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // A last line without a newline is accepted: `end` is then npos and the line takes all
        // that is left.
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        const auto blank = line.find(' ');
        std::string digest;
        // The first blank must follow exactly two digits per digest byte; this also rejects a line
        // with no blank, where find() gives npos. Later blanks belong to the name.
        if (blank != kDigestBytes * 2 || !FromHex(line.substr(0, blank), digest) ||
            blank + 1 >= line.size()) {
            error = "'" + std::string(line.substr(0, 80)) + "' is not DIGEST NAME";
            return false;
        }
        // If a name occurs twice, the later line wins.
        read[std::string(line.substr(blank + 1))] = std::string(line.substr(0, blank));
    }
    digests = std::move(read);
    return true;
}

}  // namespace Strata
