/*
 * Moves test data between XML text, stanzas and records. SetUp creates a library context and
 * publishes it with the own JID; parsing uses that context directly, and records build their
 * stanzas while it is published. Text enters through a throwaway parser that hands over its first
 * stanza, and leaves through a recursive writer with a fixed attribute order. TearDown withdraws
 * the context before destroying it.
 */
#include "StanzaTestKit.h"

#include "core/base/LogWriter.h"
#include "core/im/IMStanzaContext.h"
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppXmlText.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"

#include <algorithm>
#include <utility>
#include <vector>

const char StanzaTestKit::kOwnJid[] = "10086@" XMPP_SERVICE_DOMAIN;

namespace {

// An open stream element makes the test's XML a child of the stream, which is the level at which
// the parser reports stanzas. It also supplies the default namespace.
const char kStreamHeader[] =
    "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

void onStanza(XmppStanza* stanza, void* userdata)
{
    auto* first = static_cast<XmppStanza**>(userdata);
    // Later stanzas are ignored. The clone stays valid after the callback returns, and parse
    // releases it.
    if (!*first)
        *first = XmppStanza_Clone(stanza);
}

void render(XmppStanza* node, std::string& out)
{
    if (XmppStanza_IsText(node)) {
        // Texts as the serialiser writes them: escaped, or in CDATA sections.
        char* text = nullptr;
        size_t len = 0;
        if (XmppStanza_ToText(node, &text, &len) == 0)
            out.append(text, len);
        XmppCtx_Free(XmppStanza_GetContext(node), text);
        return;
    }
    out += "<";
    out += XmppStanza_GetName(node);
    int count = XmppStanza_GetAttributeCount(node);
    // Two slots per attribute, name and value, plus two spare: three attributes give eight slots,
    // and none still gives a non-empty buffer.
    std::vector<const char*> slots(static_cast<size_t>(count) * 2 + 2, nullptr);
    int filled = XmppStanza_GetAttributes(node, slots.data(), static_cast<int>(slots.size()));
    std::vector<std::pair<std::string, std::string>> attrs;
    for (int i = 0; i + 1 < filled; i += 2)
        attrs.emplace_back(slots[i], slots[i + 1]);
    std::sort(attrs.begin(), attrs.end());
    for (const auto& attr : attrs) {
        out += " " + attr.first + "=\"";
        for (char c : attr.second) {
            const char* entity = XmppXml_AttrEntity(c);
            out += entity ? std::string(entity) : std::string(1, c);
        }
        out += "\"";
    }
    XmppStanza* child = XmppStanza_GetChildren(node);
    // An empty text node counts as a child, so such an element is written as an open and a close
    // tag, not in the short form.
    if (!child) {
        out += "/>";
        return;
    }
    out += ">";
    for (; child; child = XmppStanza_GetNext(child))
        render(child, out);
    out += "</" + std::string(XmppStanza_GetName(node)) + ">";
}

ovtest::TempDir& logDir()
{
    // The initialiser runs once per process, so the manager is set up a single time and all tests
    // share one log directory.
    static ovtest::TempDir* dir = [] {
        auto* d = new ovtest::TempDir;
        manager()->init(d->path().c_str(), 7);
        return d;
    }();
    return *dir;
}

} // namespace

std::vector<std::string> StanzaTestKit::logLines()
{
    return ovtest::readLogLines(logDir().file("OrvanCore.log"));
}

void StanzaTestKit::SetUp()
{
    // Called for its effect: the manager must know its directory before the log is switched on.
    logDir();
    LogWriter::Instance().SetLogSwitch(true);
    ctx = XmppCtx_New(nullptr, nullptr);
    ASSERT_NE(ctx, nullptr);
    IMStanzaContext::Set(ctx, kOwnJid);
}

void StanzaTestKit::TearDown()
{
    // Unpublished first, so that no record can pick up a context that has been destroyed.
    IMStanzaContext::Set(nullptr, std::string());
    XmppCtx_Destroy(ctx);
}

std::unique_ptr<CppStanza> StanzaTestKit::parse(const std::string& xml)
{
    XmppStanza* first = nullptr;
    XmppParser* parser = XmppParser_New(ctx, nullptr, nullptr, onStanza, &first);
    std::string text = kStreamHeader + xml;
    int ok = XmppParser_Feed(parser, text.data(), text.size());
    XmppParser_Free(parser);
    // Parsing can fail after a complete first stanza, for example on broken markup behind it; the
    // stanza is then released and the whole text counts as unparsable.
    if (!ok || !first) {
        if (first)
            XmppStanza_Release(first);
        return nullptr;
    }
    auto out = std::make_unique<CppStanza>(ctx, first);
    // Drops only the reference taken in onStanza; the wrapper returned to the test keeps its own.
    XmppStanza_Release(first);
    return out;
}

std::string StanzaTestKit::canonical(const CppStanza& stanza)
{
    std::string out;
    if (stanza.Node())
        render(stanza.Node(), out);
    return out;
}

std::string StanzaTestKit::wire(IMData& record)
{
    auto stanza = record.BuildStanza();
    return stanza ? canonical(*stanza) : std::string();
}

void StanzaTestKit::expectRecord(IMData* made, int category, int subType)
{
    // Owned from the start, so the record is freed on each path, including a failed assertion that
    // returns early.
    std::unique_ptr<IMData> record(made);
    if (subType < 0) {
        EXPECT_FALSE(record);
        return;
    }
    ASSERT_TRUE(record);
    EXPECT_EQ(record->category, category);
    EXPECT_EQ(record->subType, subType);
}

bool StanzaTestKit::roundTrip(IMData& record, IMData& out)
{
    auto stanza = record.BuildStanza();
    if (!stanza)
        return false;
    // Goes through real text, so escaping and unescaping are part of what is compared.
    auto parsed = parse(stanza->ToText());
    return parsed && out.ParseStanza(parsed.get());
}
