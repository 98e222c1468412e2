/*
 * Reads an open package once, block by block, and feeds the same bytes to MD5, SHA-256 and, when a
 * usable public key is given, a signature verifier. CheckPackage returns whether the read and the
 * hashing worked; a bad key or signature shows only in signatureOk and why, so callers must look
 * at both results. PackageSha256 is the same pass without a key.
 */
#include "setup/upgradeengine/PackageSignature.h"

#include "common/util/CSMd5.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kReadBlock = 1 << 20;
// The messages in readKey spell out both limits, so a change here needs the same change there.
constexpr int kMinRsaBits = 2048;
constexpr int kMinEcBits = 256;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Every block of fd from its start, to each reader; false when a read fails
// or a reader refuses.
bool readFrom(int fd, const std::function<bool(const unsigned char*, size_t)>& reader)
{
    std::vector<unsigned char> block(kReadBlock);
    // pread takes its own offset and leaves the descriptor's position alone, so a second pass over
    // the same fd starts at byte 0 again. Short reads are fine because offset moves by the bytes
    // really read.
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!reader(block.data(), static_cast<size_t>(n)))
            return false;
        offset += n;
    }
}

// The key, when it reads and is strong enough; otherwise null and why.
Key readKey(const std::string& pem, std::string& why)
{
    // The memory BIO reads straight from pem without copying it, so pem must outlive bio.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  &BIO_free);
    Key key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        why = "the public key does not read";
    } else if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_RSA) {
        if (EVP_PKEY_get_bits(key.get()) < kMinRsaBits)
            why = "the RSA key has fewer than 2048 bits";
    } else if (EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC) {
        if (EVP_PKEY_get_bits(key.get()) < kMinEcBits)
            why = "the EC key has fewer than 256 bits";
    } else {
        why = "the public key is neither RSA nor EC";
    }
    // An empty why means success, so why must be empty on entry; CheckPackage resets it through
    // check.
    return why.empty() ? std::move(key) : Key(nullptr, &EVP_PKEY_free);
}

} // namespace

bool CheckPackage(int fd, const std::string& publicKeyPem, const std::string& signature, PackageCheck& check)
{
    check = PackageCheck();
    Key key(nullptr, &EVP_PKEY_free);
    DigestContext verify(nullptr, &EVP_MD_CTX_free);
    if (!publicKeyPem.empty()) {
        key = readKey(publicKeyPem, check.why);
        if (key) {
            verify.reset(EVP_MD_CTX_new());
            if (!verify ||
                EVP_DigestVerifyInit(verify.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
                verify.reset();
                check.why = "verification cannot start";
            }
        }
    }
    DigestContext sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1)
        return false;
    CSMd5 md5(true);
    // A failed verifier update turns this off and the pass goes on, because both digests are still
    // wanted; a failed SHA-256 update ends the read.
    bool verifying = static_cast<bool>(verify);
    const bool read = readFrom(fd, [&](const unsigned char* data, size_t size) {
        md5.UpdateBytes(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
        if (verifying)
            verifying = EVP_DigestVerifyUpdate(verify.get(), data, size) == 1;
        return EVP_DigestUpdate(sha.get(), data, size) == 1;
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!read || EVP_DigestFinal_ex(sha.get(), digest, &length) != 1)
        return false;
    check.md5 = md5.HexDigest();
    check.sha256.assign(reinterpret_cast<const char*>(digest), length);
    if (verifying) {
        // Only a result of 1 counts: the call returns 0 for a mismatch and may return a negative
        // value for other errors.
        check.signatureOk =
            EVP_DigestVerifyFinal(verify.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                  signature.size()) == 1;
        if (!check.signatureOk)
            check.why = "the signature does not verify";
    }
    return true;
}

std::string PackageSha256(int fd)
{
    PackageCheck check;
    return CheckPackage(fd, std::string(), std::string(), check) ? check.sha256 : std::string();
}
