#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace ovtest {

// A key pair made at run time for signing update packages: its public half
// as PEM (what a deployment puts in app.cfg's "update_public_key"), and
// detached signatures as "openssl dgst -sha256 -sign" makes them.
class PackageSigner {
public:
    static PackageSigner Ec(const char* curve = "P-256");
    static PackageSigner Rsa(unsigned bits);

    std::string PublicPem() const;
    std::string Sign(const std::string& bytes) const;

private:
    explicit PackageSigner(EVP_PKEY* key);
    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace ovtest
