#pragma once
// Signed content: the content build signs each manifest's bytes with an Ed25519 key and writes a signed
// list of every bundle's SHA-256 beside it; a host whose application package carries the public key
// takes a downloaded manifest only with a good signature and a downloaded bundle only with the listed
// digest. CRC-32 finds accidents; this finds tampering. Files beside a manifest `{name}` (and beside each
// versioned copy): "{name}.sig" and "{name}.hashes" (format in docs/content-signing.md). libsodium.
// Any thread.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace Strata {

class ContentSignature {
  public:
    static constexpr std::size_t kPublicKeyBytes = 32;
    static constexpr std::size_t kSecretKeyBytes = 64;
    static constexpr std::size_t kSignatureBytes = 64;
    static constexpr std::size_t kDigestBytes = 32;

    static std::string SignatureFile(const std::string& manifestFile) { return manifestFile + ".sig"; }
    static std::string HashesFile(const std::string& manifestFile) { return manifestFile + ".hashes"; }

    static std::string ToHex(std::string_view bytes);
    // False when `hex` is not an even run of hexadecimal digits.
    static bool FromHex(std::string_view hex, std::string& bytes);

    // A public key file's text ("ed25519-public-key HEX", or the bare hex). False with `error`.
    static bool ReadPublicKey(std::string_view text, std::string& key, std::string& error);
    // True when `signatureText` (hex, blanks and a line end allowed around it) signs `message` under
    // `publicKey` (32 raw bytes).
    static bool Verify(std::string_view message, std::string_view signatureText,
                       const std::string& publicKey);

    // SHA-256 of bytes, and of a file read in pieces; both as lower-case hex ("" when the file cannot be
    // read).
    static std::string Sha256(std::string_view bytes);
    static std::string FileSha256(const std::string& path);

    // A signed list: the first line "ed25519 SIGNATURE" signs every byte after that line; then one line
    // "DIGEST NAME" per bundle. False with `error` when the signature or a line is bad; `digests` maps
    // bundle names to hex digests.
    static bool ReadHashes(std::string_view text, const std::string& publicKey,
                           std::map<std::string, std::string>& digests, std::string& error);
};

}  // namespace Strata
