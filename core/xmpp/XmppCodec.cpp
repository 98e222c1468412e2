/*
 * Turns bytes into Base64 text and back, computes MD5 through OpenSSL, writes digests as
 * hexadecimal and formats printf-style text. Base64 results come from the XmppCtx allocator and
 * belong to the caller. An MD5 sum runs Init, then Updates, then Final, with the OpenSSL context
 * held in impl between the calls. The formatter cuts the format into single conversions, lets
 * snprintf do each one and collects the pieces in a std::string before it touches the caller's
 * buffer.
 */
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: 'A' is 0, 'a' is 26, '0' is 52. The padding sign '=' gives -1 like a
// foreign character, so the decoder has to treat it apart.
int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// snprintf of one conversion, with its '*' width/precision values first.
template <class T>
int formatWith(char* buf, size_t size, const char* spec, const int* stars, int nStars, T value)
{
    if (nStars == 2)
        return std::snprintf(buf, size, spec, stars[0], stars[1], value);
    if (nStars == 1)
        return std::snprintf(buf, size, spec, stars[0], value);
    return std::snprintf(buf, size, spec, value);
}

// Runs the conversion twice: first without a buffer to learn the length, then into a string with
// one more byte for the NUL, which is not carried over to out. An empty result or a formatting
// error adds nothing.
template <class T>
void appendFormatted(std::string& out, const std::string& spec, const int* stars, int nStars, T value)
{
    int n = formatWith(nullptr, 0, spec.c_str(), stars, nStars, value);
    if (n <= 0)
        return;
    std::string tmp(static_cast<size_t>(n) + 1, '\0');
    formatWith(&tmp[0], tmp.size(), spec.c_str(), stars, nStars, value);
    out.append(tmp.data(), n);
}

// Appends one conversion of the format, taking its arguments from ap.
void formatOne(std::string& out, const std::string& spec, va_list* ap)
{
    char conv = spec.back();
    // Walks back over the length modifier but not past the '%'. "%-*lld" splits into base "%-*",
    // modifier "ll" and conversion 'd'.
    size_t modStart = spec.size() - 1;
    while (modStart > 1 && std::strchr("hlzjtL", spec[modStart - 1]))
        --modStart;
    std::string lenMod = spec.substr(modStart, spec.size() - 1 - modStart);
    std::string base = spec.substr(0, modStart);
    int stars[2] = {0, 0};
    int nStars = 0;
    // A '*' width or precision is passed as an int ahead of the value, so it must come off ap
    // first, or the value would be read from the wrong argument.
    for (char c : base)
        if (c == '*' && nStars < 2)
            stars[nStars++] = va_arg(*ap, int);
    bool isSigned = conv == 'd' || conv == 'i';
    switch (conv) {
    case 's': {
        const char* s = va_arg(*ap, const char*);
        appendFormatted(out, base + 's', stars, nStars, s ? s : "<NULL>");
        return;
    }
    case 'c':
        appendFormatted(out, base + 'c', stars, nStars, va_arg(*ap, int));
        return;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        long long v;
        if (lenMod == "ll" || lenMod == "j")
            v = va_arg(*ap, long long);
        else if (lenMod == "l" || lenMod == "z" || lenMod == "t")
            v = isSigned ? va_arg(*ap, long) : static_cast<long long>(va_arg(*ap, unsigned long));
        else
            v = isSigned ? va_arg(*ap, int) : static_cast<long long>(va_arg(*ap, unsigned int));
        // Integers are widened to long long and printed with "ll" whatever their own modifier was.
        // An unsigned int of 4294967295 is zero-extended on the way, so "%u" as "%llu" still
        // prints 4294967295.
        appendFormatted(out, base + "ll" + conv, stars, nStars, v);
        return;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        appendFormatted(out, base + conv, stars, nStars, va_arg(*ap, double));
        return;
    case 'p':
        appendFormatted(out, base + 'p', stars, nStars, va_arg(*ap, void*));
        return;
    default:
        // "%n" and unknown conversions are not supported: written as they stand.
        out += spec;
        return;
    }
}

} // namespace

char* XmppBase64_Encode(const XmppCtx* ctx, const unsigned char* data, size_t len)
{
    // Four characters for each started group of three bytes: 1 byte needs 4, 4 bytes need 8, none
    // needs 0 and gives an empty string.
    size_t outLen = (len + 2) / 3 * 4;
    char* out = static_cast<char*>(XmppCtx_Alloc(ctx, outLen + 1));
    if (!out)
        return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < len; i += 3) {
        // The bytes "Ma" make v 0x4D6100, which is written as "TWE=": the third byte is missing,
        // so its place gets the padding sign.
        unsigned v = data[i] << 16;
        if (i + 1 < len)
            v |= data[i + 1] << 8;
        if (i + 2 < len)
            v |= data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = i + 1 < len ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < len ? kAlphabet[v & 63] : '=';
    }
    out[o] = '\0';
    return out;
}

unsigned char* XmppBase64_Decode(const XmppCtx* ctx, const char* text, size_t len, size_t* outLen)
{
    if (len % 4 != 0)
        return nullptr;
    size_t pad = 0;
    if (len >= 1 && text[len - 1] == '=')
        ++pad;
    if (len >= 2 && text[len - 2] == '=')
        ++pad;
    // The whole text is checked before memory is taken, so the loop below can shift values in
    // without looking for -1.
    for (size_t i = 0; i < len - pad; ++i)
        if (base64Value(static_cast<unsigned char>(text[i])) < 0)
            return nullptr;
    // "TWE=" has one padding sign, so n is 4 / 4 * 3 - 1 = 2, and the o < n test below drops the
    // zero byte that the padding stands for.
    size_t n = len / 4 * 3 - pad;
    unsigned char* out = static_cast<unsigned char*>(XmppCtx_Alloc(ctx, n + 1));
    if (!out)
        return nullptr;
    size_t o = 0;
    for (size_t i = 0; i < len; i += 4) {
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            v = (v << 6) |
                (c == '=' ? 0u : static_cast<unsigned>(base64Value(static_cast<unsigned char>(c))));
        }
        unsigned char b[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
        for (size_t k = 0; k < 3 && o < n; ++k)
            out[o++] = b[k];
    }
    // The extra NUL lets decoded text be used as a C string; it is not counted in outLen, which
    // may be null.
    out[n] = '\0';
    if (outLen)
        *outLen = n;
    return out;
}

void XmppMd5_Init(XmppMd5* md5)
{
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    EVP_DigestInit_ex(c, EVP_md5(), nullptr);
    md5->impl = c;
}

void XmppMd5_Update(XmppMd5* md5, const void* data, size_t len)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(md5->impl), data, len);
}

// Frees the context as well, so the object needs a new Init before it can take data again.
void XmppMd5_Final(XmppMd5* md5, unsigned char digest[16])
{
    unsigned int n = 16;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(md5->impl), digest, &n);
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(md5->impl));
    md5->impl = nullptr;
}

void XmppHex_Digest(const unsigned char digest[16], bool upper, char out[33])
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = '\0';
}

int XmppVsnprintf(char* buf, size_t size, const char* fmt, va_list ap)
{
    std::string out;
    va_list args;
    // Works on a copy, which leaves the caller's ap where it was. The copy is also a true va_list,
    // whose address formatOne can take; a va_list parameter may have decayed to a pointer.
    va_copy(args, ap);
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        const char* start = p++;
        while (*p && !std::strchr("diouxXcspfFeEgGn", *p))
            ++p;
        // A '%' without a conversion, as in "100%", is copied as it stands. The break is needed
        // because the loop's ++p would step past the NUL.
        if (!*p) {
            out.append(start);
            break;
        }
        formatOne(out, std::string(start, p + 1), &args);
    }
    va_end(args);
    // With size 4, "hello" is stored as "hel" and a NUL, yet 5 is returned, so a caller sees the
    // cut when the result is not below size. With size 0 buf is not touched.
    if (size > 0) {
        size_t n = std::min(out.size(), size - 1);
        std::memcpy(buf, out.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(out.size());
}

int XmppSnprintf(char* buf, size_t size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = XmppVsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}
