/*
 * Turns XML text into stanza objects: the text is put inside a stream element and fed to a
 * short-lived parser, whose callback keeps a clone of the first stanza. The constructor publishes
 * the context with the own JID and the destructor withdraws it, so an instance has to stay alive
 * while code under test relies on that context.
 */
#pragma once

// Message stanzas of an offline batch, parsed from XML text on a context of
// their own that is published as the session's.
#include "core/im/CppStanza.h"
#include "core/im/IMJid.h"
#include "core/im/IMStanzaContext.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"

#include <memory>
#include <string>

namespace msgtest {

class OfflineStanzas {
public:
    explicit OfflineStanzas(const std::string& own_jid)
    {
        m_ctx = XmppCtx_New(nullptr, nullptr);
        IMStanzaContext::Set(m_ctx, own_jid);
    }
    ~OfflineStanzas()
    {
        // Withdrawn before it is destroyed, so the published pointer never refers to a freed
        // context.
        IMStanzaContext::Set(nullptr, std::string());
        XmppCtx_Destroy(m_ctx);
    }
    // A text message stanza from a user, with its time stamp.
    std::shared_ptr<CppStanza> text(const std::string& id, uint32_t from, uint64_t time, bool echo = false)
    {
        const std::string xml =
            "<message id='" + id + "' to='" + UidToJid(100) + "' from='" + UidToJid(from) +
            "' type='chat' mime='text/plain'" + (echo ? " echo='true'" : "") + "><body>hi " + id +
            "</body><sendername>U</sendername><timestamp>" + std::to_string(time) + "</timestamp></message>";
        return parse(xml);
    }
    std::shared_ptr<CppStanza> parse(const std::string& xml)
    {
        XmppStanza* first = nullptr;
        XmppParser* parser = XmppParser_New(m_ctx, nullptr, nullptr, &OfflineStanzas::onStanza, &first);
        // The stream element is left open: the parser reports stanzas as children of that root, so
        // a bare message would itself be taken for the root.
        const std::string text =
            "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>" + xml;
        XmppParser_Feed(parser, text.data(), text.size());
        XmppParser_Free(parser);
        if (!first)
            return nullptr;
        auto out = std::make_shared<CppStanza>(m_ctx, first);
        // Gives up the reference obtained from the clone; the wrapper keeps the stanza alive from
        // here.
        XmppStanza_Release(first);
        return out;
    }

private:
    static void onStanza(XmppStanza* stanza, void* userdata)
    {
        auto* first = static_cast<XmppStanza**>(userdata);
        // Later stanzas are ignored, so XML holding two messages yields the first one.
        if (!*first)
            *first = XmppStanza_Clone(stanza);
    }

    XmppCtx* m_ctx = nullptr;
};

} // namespace msgtest
