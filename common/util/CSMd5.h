#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// MD5 digest (RFC 1321).
class CSMd5 {
public:
    // upperCase selects the case of HexDigest.
    explicit CSMd5(bool upperCase = false);
    virtual ~CSMd5();

    void Init();
    // n of 0 or less feeds nothing.
    void UpdateBytes(const void* bytes, int64_t n);
    void Update(const std::string& s);
    // Adds the end marker and length; later calls do nothing.
    void Final();
    // Finish if needed; 32 hex digits.
    std::string HexDigest();
    // Finish if needed; the 16 digest bytes.
    std::string RawDigest();

private:
    // Digests count consecutive 64-byte blocks.
    void transform(const uint8_t* blocks, size_t count);

    uint32_t m_state[4];
    uint32_t m_count[2]; // message length in bits, low word first
    uint8_t m_buffer[64];
    bool m_finished = false;
    bool m_upperCase;
};

namespace OHelper {

std::string Md5Upper(const std::string& s);
std::string Md5Lower(const std::string& s);
// Lower-case hex MD5 of s fed three times (the digest of s+s+s).
std::string TripleMd5(const std::string& s);

} // namespace OHelper
