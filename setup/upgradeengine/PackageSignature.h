#pragma once

#include <string>

// A detached signature of a downloaded package: the SHA-256 signature, as
// "openssl dgst -sha256 -sign" writes it, of the file's bytes by the key whose
// public half (PEM, RSA or EC) the deployment puts in app.cfg.
// True when it verifies; otherwise why says why not.
bool VerifyPackageSignature(const std::string& publicKeyPem, const std::string& path,
                            const std::string& signature, std::string& why);
