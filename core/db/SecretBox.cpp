/*
 * Encrypts short texts into marked base64 strings and decrypts them again. Seal and Open get the
 * key through loadKey, which keeps it in memory after the first successful read; only Seal may
 * create the key file. One mutex covers the path and the cached key, and both methods hold it
 * through the cipher work.
 */
#include "core/db/SecretBox.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// IsSealed compares five characters and Open cuts five off, so a mark of another length needs both
// changed.
constexpr const char* kMark = "gcm1:";
constexpr size_t kKeySize = 32;
// Twelve bytes is OpenSSL's default nonce length for GCM, so neither direction has to set one on
// the context.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool readKeyFile(const std::string& path, std::vector<unsigned char>& key)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The spare byte reveals a file that is too long: 33 bytes are read and refused instead of
    // being cut to 32. A short read or an error is refused too, and key stays as it was.
    unsigned char buffer[kKeySize + 1];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got != static_cast<ssize_t>(kKeySize))
        return false;
    key.assign(buffer, buffer + kKeySize);
    return true;
}

// Creates the key file only when none exists; an existing one is never replaced.
bool createKeyFile(const std::string& path, std::vector<unsigned char>& key)
{
    unsigned char fresh[kKeySize];
    if (RAND_bytes(fresh, sizeof fresh) != 1)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // EEXIST means that the file appeared after loadKey tried to read it, or that it was there but
    // unusable. Reading it again tells the two apart.
    if (fd < 0)
        return errno == EEXIST && readKeyFile(path, key);
    const bool written = ::write(fd, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh);
    ::close(fd);
    // A partial file would be refused by readKeyFile and would make O_EXCL fail on later tries, so
    // it is removed.
    if (!written) {
        ::unlink(path.c_str());
        return false;
    }
    key.assign(fresh, fresh + kKeySize);
    return true;
}

std::string toBase64(const std::vector<unsigned char>& bytes)
{
    // EVP_EncodeBlock also writes a closing zero byte, hence the + 1, which the resize to n drops:
    // 29 bytes reserve 41 and give 40 characters.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n);
    return out;
}

bool fromBase64(const std::string& text, std::vector<unsigned char>& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.assign(3 * text.size() / 4, 0);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as data: "QQ==" gives n = 3, and its two '=' bring that down
    // to one real byte.
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++padding;
    bytes.resize(n - padding);
    return true;
}

} // namespace

void SecretBox::SetKeyFile(const std::string& path)
{
    std::lock_guard<std::mutex> guard(mutex);
    // The cached key belongs to the old path; clearing it makes the next loadKey read the new
    // file.
    if (path != keyFile)
        key.clear();
    keyFile = path;
}

std::string SecretBox::KeyFile() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return keyFile;
}

bool SecretBox::IsSealed(const std::string& stored)
{
    return stored.compare(0, 5, kMark) == 0;
}

// The caller must hold the mutex. Open passes false for create, since a fresh key could not open a
// text sealed earlier.
bool SecretBox::loadKey(bool create)
{
    if (key.size() == kKeySize)
        return true;
    if (keyFile.empty())
        return false;
    if (readKeyFile(keyFile, key))
        return true;
    return create && createKeyFile(keyFile, key);
}

std::string SecretBox::Seal(const std::string& plain)
{
    if (plain.empty())
        return std::string();
    std::lock_guard<std::mutex> guard(mutex);
    if (!loadKey(true))
        return std::string();
    std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
    // GCM must not see a nonce twice under one key, so each seal draws a new one. Sealing the same
    // text again therefore gives a different result.
    if (RAND_bytes(out.data(), kNonceSize) != 1)
        return std::string();
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out.data() + kNonceSize, &len,
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceSize + total, &len) == 1;
    total += len;
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kNonceSize + total) == 1;
    if (!ok)
        return std::string();
    out.resize(kNonceSize + total + kTagSize);
    return kMark + toBase64(out);
}

bool SecretBox::Open(const std::string& stored, std::string& plain)
{
    // stored and plain must be separate objects, because plain is emptied before stored is read.
    plain.clear();
    if (!IsSealed(stored)) {
        plain = stored;
        return true;
    }
    std::vector<unsigned char> bytes;
    if (!fromBase64(stored.substr(5), bytes) || bytes.size() < kNonceSize + kTagSize)
        return false;
    std::lock_guard<std::mutex> guard(mutex);
    if (!loadKey(false))
        return false;
    // The size check above demands at least 28 bytes, so this cannot wrap below zero.
    const size_t cipherSize = bytes.size() - kNonceSize - kTagSize;
    std::string out(cipherSize, '\0');
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes.data()) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]), &len,
                                bytes.data() + kNonceSize, static_cast<int>(cipherSize)) == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                                   bytes.data() + kNonceSize + cipherSize) == 1;
    // This call compares the tag, which must be set before it. The decrypted bytes reach plain
    // only after it succeeds.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(&out[0]) + total, &len) == 1;
    if (!ok)
        return false;
    out.resize(total + len);
    plain = out;
    return true;
}
