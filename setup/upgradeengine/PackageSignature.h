#pragma once

#include <string>

// A downloaded package read once from its open file: its upper-case MD5 (the
// digest the update check names), its SHA-256 (checked again before the
// install reads the same file) and, when the deployment puts a public key in
// app.cfg (PEM, RSA of at least 2048 bits or EC of at least 256), whether its
// detached signature verifies: the SHA-256 signature of the file's bytes, as
// "openssl dgst -sha256 -sign" writes it.
struct PackageCheck {
    std::string md5;
    std::string sha256; // raw bytes
    bool signatureOk = false;
    std::string why; // why the signature did not verify
};

// Reads fd from its start to its end; without a key no signature is checked.
// False when the file cannot be read.
bool CheckPackage(int fd, const std::string& publicKeyPem, const std::string& signature, PackageCheck& check);
// The SHA-256 of fd's bytes from its start; "" when they cannot be read.
std::string PackageSha256(int fd);
