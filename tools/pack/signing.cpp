/*
 * Makes Ed25519 key pairs with libsodium and signs manifests with them. Keygen stores both halves
 * as labelled hex text, ReadSecretKey turns the secret file back into raw bytes, and SignManifests
 * uses those bytes. SignManifests does not start libsodium itself; it expects a key that came from
 * ReadSecretKey, which does.
 */
#include "signing.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/content_signature.h"
#include "engine/file_layer.h"
#include "file_output.h"

namespace pack {
namespace {

using Strata::ContentSignature;

constexpr std::string_view kSecretLabel = "ed25519-secret-key ";
constexpr std::string_view kPublicLabel = "ed25519-public-key ";

// `secretKey` must be the raw crypto_sign_SECRETKEYBYTES bytes, not hex, as libsodium reads that
// many without being told a length.
std::string Sign(std::string_view message, const std::string& secretKey) {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), reinterpret_cast<const unsigned char*>(secretKey.data()));
    return ContentSignature::ToHex({reinterpret_cast<const char*>(signature), sizeof signature});
}

// Creates `path` for its owner only; false when it exists.
bool WriteSecret(const std::string& path, const std::string& text, std::string& error) {
    // O_EXCL makes the test for an existing file and the creation one step. Giving the mode here
    // means the file is not readable by others even for a moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        error = path + ": " +
                (errno == EEXIST ? std::string("exists already; a key is never overwritten")
                                 : std::string(std::strerror(errno)));
        return false;
    }
    // A short write counts as a failure, and close is checked because some file systems report
    // write errors only then. The partial file is removed, or O_EXCL would refuse the next try.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    error = path + ": cannot write the key";
    ::unlink(path.c_str());
    return false;
}

}  // namespace

bool Keygen(const std::string& keyFile, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    std::string secretText =
        std::string(kSecretLabel) +
        ContentSignature::ToHex({reinterpret_cast<const char*>(secretKey), sizeof secretKey}) + "\n";
    const std::string publicText =
        std::string(kPublicLabel) +
        ContentSignature::ToHex({reinterpret_cast<const char*>(publicKey), sizeof publicKey}) + "\n";
    // sodium_memzero is used because a plain memset of a buffer that is not read again may be
    // optimized away.
    sodium_memzero(secretKey, sizeof secretKey);
    // The secret key goes first, so when it is refused the existing ".pub" file is left alone.
    const bool ok =
        WriteSecret(keyFile, secretText, error) && WriteFileBytes(keyFile + ".pub", publicText, error);
    sodium_memzero(secretText.data(), secretText.size());
    return ok;
}

bool ReadSecretKey(const std::string& keyFile, std::string& secretKey, std::string& publicKey,
                   std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return false;
    }
    std::string text;
    if (!engine::FileLayer::ReadAll(keyFile, text, &error)) return false;
    // Drops the newline Keygen wrote, and trailing spaces or line ends, before the hex is decoded.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    std::string bytes;
    if (!text.starts_with(kSecretLabel) ||
        !ContentSignature::FromHex(text.substr(kSecretLabel.size()), bytes) ||
        bytes.size() != crypto_sign_SECRETKEYBYTES) {
        error = keyFile + ": not a key file of gamehost-pack keygen";
        return false;
    }
    secretKey = std::move(bytes);
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    // A libsodium Ed25519 secret key contains its public key, so the ".pub" file is not needed
    // here.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.data()));
    return true;
}

bool SignManifests(const std::string& serverFolder, const std::vector<std::string>& manifestFiles,
                   const std::vector<std::string>& bundleNames, const std::string& secretKey,
                   std::string& error) {
    std::string list;
    for (const auto& name : bundleNames) {
        const std::string digest = ContentSignature::FileSha256(engine::FileLayer::Join(serverFolder, name));
        if (digest.empty()) {
            error = engine::FileLayer::Join(serverFolder, name) + ": cannot be read to sign it";
            return false;
        }
        list += digest + " " + name + "\n";
    }
    // The first line signs the exact bytes of all lines after it, so a change to their order,
    // spacing or line ends breaks the signature.
    const std::string hashes = "ed25519 " + Sign(list, secretKey) + "\n" + list;
    for (const auto& file : manifestFiles) {
        std::string bytes;
        const std::string path = engine::FileLayer::Join(serverFolder, file);
        // Signs the bytes on disk, so the manifests and bundles must be final before this runs.
        if (!engine::FileLayer::ReadAll(path, bytes, &error)) return false;
        if (!WriteFileBytes(path + ".sig", Sign(bytes, secretKey) + "\n", error) ||
            !WriteFileBytes(path + ".hashes", hashes, error))
            return false;
    }
    return true;
}

}  // namespace pack
