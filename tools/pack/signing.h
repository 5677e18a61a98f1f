#pragma once
// The content build's side of signed content (docs/content-signing.md): key pairs and the signature files
// written beside each manifest and its versioned copy.
//
//   gamehost-pack keygen KEYFILE          KEYFILE (secret, mode 0600) and KEYFILE.pub
//   gamehost-pack build ... --sign-key KEYFILE
#include <string>
#include <vector>

namespace pack {

// Writes a new Ed25519 key pair: the secret key to `keyFile` (readable by its owner only), the public key
// to `keyFile` + ".pub". Refuses to overwrite an existing key file.
bool Keygen(const std::string& keyFile, std::string& error);
// The secret key (64 raw bytes) of a key file; its public half in `publicKey`.
bool ReadSecretKey(const std::string& keyFile, std::string& secretKey, std::string& publicKey,
                   std::string& error);
// Signs the manifest files `manifestFiles` (the plain name and the versioned copy) in `serverFolder`:
// "{file}.sig" over the manifest's bytes and "{file}.hashes", the signed SHA-256 list of `bundleNames`.
bool SignManifests(const std::string& serverFolder, const std::vector<std::string>& manifestFiles,
                   const std::vector<std::string>& bundleNames, const std::string& secretKey,
                   std::string& error);

}  // namespace pack
