// Texts that look like markup, sent to a real server (Debian's prosody, started
// by the suite) through the XMPP library's own stanza API and through the IM
// layer's records, must reach a second client exactly and change no structure.

#include "core/im/CppStanza.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMStanzaContext.h"
#include "core/xmpp/XmppHandler.h"
#include "testing/xmpp/ProsodyFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace stanza_text_prosody_test {

namespace {

using xmpptest::Client;

const char kAlice[] = "alice@localhost/desk";
const char kBob[] = "bob@localhost/desk";

// Each text would do visible damage if written raw or decoded twice. The second must arrive with
// &amp; still spelled out, the third contains the end mark of a CDATA section, and the fourth
// would close the body and add a subject.
const std::vector<std::string> kTexts = {
    "a < b",
    "fish & chips &amp; &lt;",
    "x ]]> y ]]]]> z",
    "</body><subject>x</subject>",
    "<![CDATA[inside]]>",
    "'quotes' \"too\" > all",
};

// What the second client read of one message, through both APIs.
struct Received {
    std::string libraryText; // XmppStanza_GetText of the body
    std::string recordText;  // IMTextMsgData::ParseStanza
    int bodies = 0;
    bool subject = false;
};

int onMessage(XmppConn*, XmppStanza* stanza, void* userdata)
{
    auto* seen = static_cast<std::map<std::string, Received>*>(userdata);
    const char* id = XmppStanza_GetId(stanza);
    // Without an id the message cannot be matched to a sent text. Returning 1, here and below,
    // keeps the handler installed for the next message.
    if (!id)
        return 1;
    Received r;
    for (XmppStanza* c = XmppStanza_GetChildren(stanza); c; c = XmppStanza_GetNext(c)) {
        const char* name = XmppStanza_GetName(c);
        // Counts bodies instead of stopping at the first, since a text that broke out of its
        // element could produce a second one.
        r.bodies += name && std::string(name) == "body";
        r.subject = r.subject || (name && std::string(name) == "subject");
    }
    XmppStanza* body = XmppStanza_GetChildByName(stanza, "body");
    size_t len = 0;
    char* text = body ? XmppStanza_GetText(body, &len) : nullptr;
    r.libraryText = text ? std::string(text, len) : std::string();
    // The library allocated the text, so it goes back through the context's own free, after the
    // copy above has been made.
    XmppCtx_Free(XmppStanza_GetContext(stanza), text);
    CppStanza wrapped(XmppStanza_GetContext(stanza), stanza);
    IMTextMsgData record;
    if (record.ParseStanza(&wrapped))
        r.recordText = record.body;
    (*seen)[id] = r;
    return 1;
}

// A message built with the library's stanza API alone.
XmppStanza* libraryMessage(XmppCtx* ctx, const std::string& id, const std::string& text)
{
    // The caller owns the returned message and must release it after sending.
    XmppStanza* msg = XmppStanza_New(ctx);
    XmppStanza_SetName(msg, "message");
    XmppStanza_SetAttribute(msg, "to", kBob);
    XmppStanza_SetType(msg, "chat");
    XmppStanza_SetId(msg, id.c_str());
    XmppStanza* body = XmppStanza_New(ctx);
    XmppStanza_SetName(body, "body");
    XmppStanza* t = XmppStanza_New(ctx);
    XmppStanza_SetText(t, text.c_str());
    XmppStanza_AddChild(body, t);
    XmppStanza_AddChild(msg, body);
    // The parents hold their own references once the children are added, so the local ones are
    // dropped here and only msg is left to release.
    XmppStanza_Release(t);
    XmppStanza_Release(body);
    return msg;
}

class StanzaTextProsodyTest : public xmpptest::ProsodyFixture {
protected:
    // Withdraws the context the test published, which belongs to a client local to the test body.
    // Done here, it also happens when an assertion ends the test early.
    void TearDown() override { IMStanzaContext::Set(nullptr, std::string()); }
};

TEST_F(StanzaTextProsodyTest, markupInTextArrivesExactlyThroughBothApis)
{
    Client alice;
    // Bob shares Alice's context, so the single alice.runUntil below drives both connections.
    Client bob(alice.ctx);
    prepare(alice, kAlice, "secret");
    prepare(bob, kBob, "s3cret");
    ASSERT_TRUE(login(alice)) << s_prosody->log();
    ASSERT_TRUE(login(bob)) << s_prosody->log();
    std::map<std::string, Received> seen;
    XmppHandler_Add(bob.conn, onMessage, nullptr, "message", nullptr, &seen);
    // The record layer builds its stanzas from the published context; the library-only messages do
    // not need it.
    IMStanzaContext::Set(alice.ctx, kAlice);
    // Expected text by message id. Six texts sent through two APIs give twelve entries, lib0 to
    // lib5 and im0 to im5, and the wait below ends when as many different ids have been seen.
    std::map<std::string, std::string> sent;
    for (size_t i = 0; i < kTexts.size(); ++i) {
        std::string id = "lib" + std::to_string(i);
        XmppStanza* msg = libraryMessage(alice.ctx, id, kTexts[i]);
        EXPECT_GT(XmppConn_Send(alice.conn, msg), 0);
        XmppStanza_Release(msg);
        sent[id] = kTexts[i];

        IMTextMsgData record;
        record.id = "im" + std::to_string(i);
        record.to = kBob;
        record.type = "chat";
        record.body = kTexts[i];
        auto stanza = record.BuildStanza();
        ASSERT_TRUE(stanza);
        EXPECT_GT(XmppConn_Send(alice.conn, stanza->Node()), 0);
        sent[record.id] = kTexts[i];
    }
    // Every message arrives, the last ones too: no text ended the stream.
    ASSERT_TRUE(alice.runUntil([&] { return seen.size() == sent.size(); })) << s_prosody->log();
    // Malformed XML would make the server close the sender's stream, so a connection that is still
    // up shows that the escaping held.
    EXPECT_FALSE(alice.has(XMPP_CONN_DISCONNECT));
    for (const auto& [id, text] : sent) {
        const Received& r = seen[id];
        EXPECT_EQ(r.libraryText, text) << id;
        // Both readers are checked for both kinds of message, so a fault that the record layer
        // made on writing and undid on reading would still show in the library's text.
        EXPECT_EQ(r.recordText, text) << id;
        EXPECT_EQ(r.bodies, 1) << id;
        EXPECT_FALSE(r.subject) << id;
    }
}

} // namespace

} // namespace stanza_text_prosody_test
