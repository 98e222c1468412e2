/*
 * Compares a file's SHA-256 with an expected text by streaming the file through OpenSSL's EVP
 * interface and matching hexadecimal strings. A failure while opening, reading or hashing comes
 * back as an empty digest, which sha256_matches counts as a mismatch.
 */
#include "sdk/liteapp/package_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace ov {
namespace liteapp {
namespace {

const std::size_t kPiece = 64 * 1024;

// Lower-case hexadecimal digest; empty when the file cannot be read.
std::string file_sha256(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!in || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::string();
    }
    std::vector<char> piece(kPiece);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // Reaching the end sets eof and fail but not bad, and the bytes of that short read still
        // count. A file of 100000 bytes is hashed as 65536 and then 34464, after which the loop
        // ends.
        if (in.bad() ||
            EVP_DigestUpdate(context.get(), piece.data(), static_cast<std::size_t>(in.gcount())) != 1) {
            return std::string();
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return std::string();
    }
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the terminator fill hex exactly; 32 digest bytes give 64 characters.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        text += hex;
    }
    return text;
}

} // namespace

bool sha256_matches(const std::string& path, const std::string& expected)
{
    std::string wanted = expected;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string actual = file_sha256(path);
    return !actual.empty() && actual == wanted;
}

} // namespace liteapp
} // namespace ov
