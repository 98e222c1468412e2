#pragma once

#include <mutex>
#include <string>
#include <vector>

// Seals short secrets (remembered and proxy passwords) for storage with
// AES-256-GCM under a random per-user key kept in an owner-only key file.
// The key file is made on the first seal.
class SecretBox {
public:
    SecretBox() = default;
    explicit SecretBox(const std::string& keyFile) : keyFile(keyFile) {}

    void SetKeyFile(const std::string& path);
    std::string KeyFile() const;

    // "gcm1:" and the base64 of nonce, cipher text and tag; "" stays "";
    // "" when no key can be had.
    std::string Seal(const std::string& plain);
    // The secret of a sealed text. A text without the "gcm1:" mark is an older
    // clear value and is returned as it is. False (plain empty) when the text
    // cannot be opened.
    bool Open(const std::string& stored, std::string& plain);

    static bool IsSealed(const std::string& stored);

private:
    bool loadKey(bool create);

    mutable std::mutex mutex;
    std::string keyFile;
    std::vector<unsigned char> key;
};
