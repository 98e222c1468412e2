/*
 * Creates the session's empty iq and message stanzas through one helper that sets the session's
 * JID as sender.
 */
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMStanzaContext.h"

namespace {

std::unique_ptr<CppStanza> newTopLevel(const char* name)
{
    XmppCtx* ctx = IMStanzaContext::Context();
    // Without a context the result is null, which IMData's builders test for and pass on.
    if (!ctx)
        return nullptr;
    auto stanza = std::make_unique<CppStanza>(ctx);
    stanza->SetName(name);
    stanza->SetFrom(IMStanzaContext::Jid());
    return stanza;
}

} // namespace

XmppCtx* IMClient::GetXmppContext()
{
    return IMStanzaContext::Context();
}

std::unique_ptr<CppStanza> IMClient::NewIqStanza()
{
    return newTopLevel("iq");
}

std::unique_ptr<CppStanza> IMClient::NewMessageStanza()
{
    return newTopLevel("message");
}
