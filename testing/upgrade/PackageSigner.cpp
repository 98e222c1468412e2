/*
 * Generates an EC or RSA key pair through OpenSSL and produces its public PEM text and SHA-256
 * signatures from it.
 */
#include "testing/upgrade/PackageSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace ovtest {

// Takes ownership of key: copies of the signer share it, and the last one frees it.
PackageSigner::PackageSigner(EVP_PKEY* key) : m_key(key, &EVP_PKEY_free) {}

PackageSigner PackageSigner::Ec(const char* curve)
{
    return PackageSigner(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve));
}

PackageSigner PackageSigner::Rsa(unsigned bits)
{
    // The call is variadic and reads the RSA size as a size_t, so the unsigned has to be widened
    // here.
    return PackageSigner(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(bits)));
}

std::string PackageSigner::PublicPem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), m_key.get());
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into the string before bio is
    // freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string PackageSigner::Sign(const std::string& bytes) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
    // With a null buffer this only reports the largest size the signature can take.
    EVP_DigestSign(ctx.get(), nullptr, &size, data, bytes.size());
    std::string signature(size, '\0');
    EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &size, data, bytes.size());
    // An ECDSA signature varies in length, so the second call may write fewer bytes than were
    // reserved.
    signature.resize(size);
    return signature;
}

} // namespace ovtest
