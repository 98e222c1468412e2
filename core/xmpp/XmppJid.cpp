/*
 * Builds addresses of the form node@domain/resource and cuts them into parts by their separators.
 * Results are new strings from the context's allocator, which the caller must free; null means a
 * missing part or a failed allocation.
 */
#include "core/xmpp/XmppJid.h"
#include "core/xmpp/XmppCtx.h"

#include <cstring>

namespace {

char* copyRange(const XmppCtx* ctx, const char* s, size_t len)
{
    char* out = static_cast<char*>(XmppCtx_Alloc(ctx, len + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, s, len);
    out[len] = '\0';
    return out;
}

} // namespace

char* XmppJid_New(const XmppCtx* ctx, const char* node, const char* domain, const char* resource)
{
    if (!domain)
        return nullptr;
    size_t nlen = node ? std::strlen(node) + 1 : 0;
    size_t dlen = std::strlen(domain);
    size_t rlen = resource ? std::strlen(resource) + 1 : 0;
    char* out = static_cast<char*>(XmppCtx_Alloc(ctx, nlen + dlen + rlen + 1));
    if (!out)
        return nullptr;
    char* p = out;
    if (node) {
        std::memcpy(p, node, nlen - 1);
        p[nlen - 1] = '@';
        p += nlen;
    }
    std::memcpy(p, domain, dlen);
    p += dlen;
    if (resource) {
        *p++ = '/';
        std::memcpy(p, resource, rlen - 1);
        p += rlen - 1;
    }
    *p = '\0';
    return out;
}

// An address without a slash is copied whole.
char* XmppJid_Bare(const XmppCtx* ctx, const char* jid)
{
    const char* slash = std::strchr(jid, '/');
    return copyRange(ctx, jid, slash ? static_cast<size_t>(slash - jid) : std::strlen(jid));
}

char* XmppJid_Node(const XmppCtx* ctx, const char* jid)
{
    const char* at = std::strchr(jid, '@');
    return at ? copyRange(ctx, jid, static_cast<size_t>(at - jid)) : nullptr;
}

// For "me@host/x" the copy starts after the @ and stops at the slash, giving "host".
char* XmppJid_Domain(const XmppCtx* ctx, const char* jid)
{
    const char* at = std::strchr(jid, '@');
    const char* start = at ? at + 1 : jid;
    const char* slash = std::strchr(start, '/');
    return copyRange(ctx, start, slash ? static_cast<size_t>(slash - start) : std::strlen(start));
}

// Splits at the first slash, so "a@b/c/d" yields "c/d"; a trailing slash yields an empty string,
// not null.
char* XmppJid_Resource(const XmppCtx* ctx, const char* jid)
{
    const char* slash = std::strchr(jid, '/');
    return slash ? XmppCtx_Strdup(ctx, slash + 1) : nullptr;
}
