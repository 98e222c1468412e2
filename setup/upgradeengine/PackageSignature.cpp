#include "setup/upgradeengine/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr size_t kReadBlock = 1 << 20;

} // namespace

bool VerifyPackageSignature(const std::string& publicKeyPem, const std::string& path,
                            const std::string& signature, std::string& why)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        why = "the public key does not read";
        return false;
    }
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) {
        why = "the public key is neither RSA nor EC";
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        why = "verification cannot start";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "the package does not open";
        return false;
    }
    std::vector<unsigned char> block(kReadBlock);
    size_t n;
    bool read = true;
    while (read && (n = std::fread(block.data(), 1, block.size(), file)) > 0)
        read = EVP_DigestVerifyUpdate(ctx.get(), block.data(), n) == 1;
    read = read && !std::ferror(file);
    std::fclose(file);
    if (!read) {
        why = "the package does not read";
        return false;
    }
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                              signature.size()) != 1) {
        why = "the signature does not verify";
        return false;
    }
    return true;
}
