// The XMPP stream parser under arbitrary bytes: every stanza it delivers is
// copied, written and parsed again; nothing may crash, leak or recurse deeply.

#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char kHeader[] =
    "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

void reparsed(XmppStanza*, void* userdata)
{
    ++*static_cast<int*>(userdata);
}

// A delivered stanza must write out as XML that parses back into one stanza.
void onStanza(XmppStanza* stanza, void*)
{
    XmppCtx* ctx = XmppStanza_GetContext(stanza);
    XmppStanza* copy = XmppStanza_Copy(stanza);
    char* text = nullptr;
    size_t len = 0;
    if (copy && XmppStanza_ToText(copy, &text, &len) == 0) {
        int count = 0;
        XmppParser* again = XmppParser_New(ctx, nullptr, nullptr, reparsed, &count);
        if (!XmppParser_Feed(again, kHeader, std::strlen(kHeader)) || !XmppParser_Feed(again, text, len) ||
            count != 1)
            __builtin_trap();
        XmppParser_Free(again);
    }
    XmppCtx_Free(ctx, text);
    XmppStanza_Release(copy);
}

} // namespace

// The first byte chooses the size of the pieces the rest is fed in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    XmppParser* parser = XmppParser_New(ctx, nullptr, nullptr, onStanza, nullptr);
    XmppParser_SetLimits(parser, 0, 1u << 16);
    while (left > 0 && XmppParser_Feed(parser, bytes, piece < left ? piece : left)) {
        size_t n = piece < left ? piece : left;
        bytes += n;
        left -= n;
    }
    XmppParser_Free(parser);
    XmppCtx_Destroy(ctx);
    return 0;
}
