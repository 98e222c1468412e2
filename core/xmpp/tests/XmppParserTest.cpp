/*
 * Feeds XML text to the stream parser and checks the reported stream start, stanzas and stream
 * end. The callbacks turn each report into text in an Events object, which tests compare after
 * feeding whole, split or broken input. Feeding returns 1 while the input is acceptable, even if a
 * stanza is still incomplete, and 0 once it is not; after an error only a reset makes the parser
 * usable again. Further tests cover parts kept beyond the parser's life, the depth and size
 * limits, and randomly damaged streams.
 */
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"
#include "testing/xmpp/XmppTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace xmpp_parser_test {

namespace {

// Collects what the parser reports.
struct Events {
    // Reports of all three kinds in order of arrival, so the order between stream and stanza
    // events can be checked too.
    std::vector<std::string> log;
    std::vector<std::string> stanzas;
    std::vector<std::string> values; // attribute "v" of each stanza
    std::string streamTo;
};

void onStart(const char* name, const char** attrs, void* u)
{
    auto* e = static_cast<Events*>(u);
    e->log.push_back(std::string("start:") + name);
    const char* to = XmppAttrLookup(attrs, "to");
    e->streamTo = to ? to : "";
}

void onEnd(const char* name, void* u)
{
    static_cast<Events*>(u)->log.push_back(std::string("end:") + name);
}

// The stanza is only borrowed for the length of the call and is not released here. What the test
// needs later is copied into strings; the serialised text belongs to the caller and goes back to
// the stanza's own context.
void onStanza(XmppStanza* s, void* u)
{
    auto* e = static_cast<Events*>(u);
    char* text = nullptr;
    size_t len = 0;
    XmppStanza_ToText(s, &text, &len);
    e->stanzas.push_back(text ? text : "");
    const char* v = XmppStanza_GetAttribute(s, "v");
    e->values.push_back(v ? v : "");
    e->log.push_back(std::string("stanza:") + XmppStanza_GetName(s));
    XmppCtx_Free(XmppStanza_GetContext(s), text);
}

// Opens the stream without closing it, so elements fed afterwards are its direct children, which
// is what makes them stanzas.
const char kHeader[] = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                       "xmlns:stream='http://etherx.jabber.org/streams' to='im.example.com' version='1.0'>";

class XmppParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = XmppCtx_New(nullptr, nullptr);
        // The parser keeps the address of events for its callbacks, so events has to live as long
        // as the parser does.
        parser = XmppParser_New(ctx, onStart, onEnd, onStanza, &events);
        ASSERT_NE(parser, nullptr);
    }
    // A test may free the parser itself and set the pointer to null. The parser must go before the
    // context it was made from.
    void TearDown() override
    {
        if (parser)
            XmppParser_Free(parser);
        XmppCtx_Destroy(ctx);
    }
    int feed(const std::string& s) { return XmppParser_Feed(parser, s.data(), s.size()); }

    XmppCtx* ctx = nullptr;
    XmppParser* parser = nullptr;
    Events events;
};

TEST_F(XmppParserTest, reportsStreamStartWithAttributes)
{
    EXPECT_EQ(feed(kHeader), 1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"start:stream:stream"}));
    EXPECT_EQ(events.streamTo, "im.example.com");
}

// The cuts fall inside a start tag name and inside an end tag name. Incomplete input is no error,
// so each block returns 1, but nothing is reported before the closing '>'.
TEST_F(XmppParserTest, stanzaSplitAcrossBlocksIsReportedOnceComplete)
{
    feed(kHeader);
    EXPECT_EQ(feed("<message to='a@b'><bo"), 1);
    EXPECT_TRUE(events.stanzas.empty());
    EXPECT_EQ(feed("dy>hi</body></mess"), 1);
    EXPECT_TRUE(events.stanzas.empty());
    EXPECT_EQ(feed("age>"), 1);
    ASSERT_EQ(events.stanzas.size(), 1u);
    EXPECT_EQ(events.stanzas[0], "<message to=\"a@b\"><body>hi</body></message>");
}

// The line breaks and indents between stanzas belong to the stream and must show up neither as
// events nor as nodes.
TEST_F(XmppParserTest, twoStanzasInOneBlockComeInOrderWithoutWhitespaceNodes)
{
    feed(kHeader);
    EXPECT_EQ(feed("\n  <presence/>\n\t<iq id='1' type='get'><ping xmlns='urn:xmpp:ping'/></iq>\n"), 1);
    EXPECT_EQ(events.stanzas,
              (std::vector<std::string>{"<presence/>",
                                        "<iq id=\"1\" type=\"get\"><ping xmlns=\"urn:xmpp:ping\"/></iq>"}));
}

TEST_F(XmppParserTest, entitiesArriveDecodedAndAreEscapedAgain)
{
    feed(kHeader);
    feed("<message id='a&amp;b'><body>x &amp; y &lt;z&gt;</body></message>");
    ASSERT_EQ(events.stanzas.size(), 1u);
    EXPECT_EQ(events.stanzas[0], "<message id=\"a&amp;b\"><body>x &amp; y &lt;z&gt;</body></message>");
}

// Expat hands every entity over as a run of its own; the runs join one node.
TEST_F(XmppParserTest, runsOfOneTextJoinOneTextNode)
{
    std::string body;
    // Each round adds two runs, the letter and the entity, so the long body arrives as 200000
    // runs.
    for (int i = 0; i < 100000; ++i)
        body += "a&lt;";
    std::string text;
    Events* seen = &events;
    // The callbacks are fixed when a parser is made, so this test swaps the fixture's parser for
    // one of its own; TearDown frees the new one.
    XmppParser_Free(parser);
    parser = XmppParser_New(
        ctx, nullptr, nullptr,
        [](XmppStanza* s, void* u) {
            XmppStanza* b = XmppStanza_GetChildByName(s, "body");
            XmppStanza* t = b ? XmppStanza_GetChildren(b) : nullptr;
            auto* e = static_cast<Events*>(u);
            // A text node without a next sibling means that all runs ended up in it.
            e->log.push_back(t && !XmppStanza_GetNext(t) ? "one node" : "several nodes");
            e->stanzas.push_back(t && XmppStanza_GetTextPtr(t) ? XmppStanza_GetTextPtr(t) : "");
        },
        seen);
    feed(kHeader);
    // The first 10 characters are "a&lt;a&lt;", which decode to "a<a<". The short stanza comes
    // first, so the long one also shows that no text is carried over between stanzas.
    ASSERT_EQ(feed("<message><body>" + body.substr(0, 10) + "</body></message><message><body>" + body +
                   "</body></message>"),
              1);
    ASSERT_EQ(events.stanzas.size(), 2u);
    EXPECT_EQ(events.log, (std::vector<std::string>{"one node", "one node"}));
    EXPECT_EQ(events.stanzas[0], "a<a<");
    std::string expected;
    for (int i = 0; i < 100000; ++i)
        expected += "a<";
    EXPECT_EQ(events.stanzas[1], expected);
}

// Parsed nodes live together: parts kept after the stanza and its parser are
// gone stay whole, can be changed and copied, and write their attributes in
// the order a built stanza does.
TEST_F(XmppParserTest, keptPartsOfAParsedStanzaOutliveItAndCanBeChanged)
{
    // Holds the root, its body and a full copy, in that order. Each entry is owned by the test and
    // released below.
    std::vector<XmppStanza*> kept;
    XmppParser_Free(parser);
    parser = XmppParser_New(
        ctx, nullptr, nullptr,
        [](XmppStanza* s, void* u) {
            auto* k = static_cast<std::vector<XmppStanza*>*>(u);
            k->push_back(XmppStanza_Clone(s));
            k->push_back(XmppStanza_Clone(XmppStanza_GetChildByName(s, "body")));
            k->push_back(XmppStanza_Copy(s));
        },
        &kept);
    feed(kHeader);
    ASSERT_EQ(feed("<message from='c@d' id='1' type='chat' to='a@b'><body>hi</body><x a='1'/></message>"), 1);
    XmppParser_Free(parser);
    // Cleared so that TearDown does not free the parser a second time.
    parser = nullptr;
    ASSERT_EQ(kept.size(), 3u);
    XmppStanza* root = kept[0];
    XmppStanza* body = kept[1];
    XmppStanza* copy = kept[2];
    // Built by hand with the same attributes in the same order.
    XmppStanza* built = XmppStanza_New(ctx);
    XmppStanza_SetName(built, "message");
    for (const char* a : {"from", "id", "type", "to"})
        XmppStanza_SetAttribute(built, a, XmppStanza_GetAttribute(root, a));
    // Cuts the root's text just before its first '>', leaving the tag name and attributes. The
    // built stanza has no children and ends in "/>", so dropping two characters leaves the same
    // part. This works because no attribute value here contains '>'.
    const std::string rootAttrs = xmpptest::toText(root).substr(0, xmpptest::toText(root).find('>'));
    EXPECT_EQ(rootAttrs, xmpptest::toText(built).substr(0, xmpptest::toText(built).size() - 2));
    EXPECT_EQ(xmpptest::toText(copy), xmpptest::toText(root));
    XmppStanza_Release(root);
    XmppStanza_Release(copy);

    // The body outlives the stanza it was read in; its text and attributes change.
    EXPECT_EQ(xmpptest::toText(body), "<body>hi</body>");
    XmppStanza_SetText(XmppStanza_GetChildren(body), "changed");
    EXPECT_EQ(XmppStanza_SetAttribute(body, "id", "b1"), 0);
    // Setting the same attribute twice must replace the value: the text below carries only "b2".
    EXPECT_EQ(XmppStanza_SetAttribute(body, "id", "b2"), 0);
    XmppStanza_SetName(body, "note");
    EXPECT_EQ(xmpptest::toText(body), "<note id=\"b2\">changed</note>");
    XmppStanza_Release(body);
    XmppStanza_Release(built);
}

struct RoundTripCase {
    const char* name;
    std::string value;
};

class XmppParserRoundTripTest : public XmppParserTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Writes a stanza with the value in attribute "v", feeds that text back and compares what onStanza
// read. The value passes through c_str(), so a case cannot contain a NUL byte.
TEST_P(XmppParserRoundTripTest, serialisedAttributeValueParsesBackUnchanged)
{
    XmppStanza* s = XmppStanza_New(ctx);
    XmppStanza_SetName(s, "presence");
    XmppStanza_SetAttribute(s, "v", GetParam().value.c_str());
    char* text = nullptr;
    size_t len = 0;
    ASSERT_EQ(XmppStanza_ToText(s, &text, &len), 0);
    feed(kHeader);
    EXPECT_EQ(XmppParser_Feed(parser, text, len), 1) << text;
    XmppCtx_Free(ctx, text);
    XmppStanza_Release(s);
    ASSERT_EQ(events.values.size(), 1u);
    EXPECT_EQ(events.values[0], GetParam().value);
}

// An XML parser turns a raw tab or line break inside an attribute value into a space. The
// "lineBreaksAndTabs" case therefore comes back unchanged only if the writer puts them out as
// character references.
INSTANTIATE_TEST_SUITE_P(Values, XmppParserRoundTripTest,
                         ::testing::Values(RoundTripCase{"jid", "10001@im.example.com/pc_AB12"},
                                           RoundTripCase{"markup", "a&b<c>d\"e'f"},
                                           RoundTripCase{"lineBreaksAndTabs", "one\ttwo\nthree\r\nfour"},
                                           RoundTripCase{"multiByte", "\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9"}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST_F(XmppParserTest, closingStreamReportsStreamEnd)
{
    feed(kHeader);
    feed("<presence/>");
    EXPECT_EQ(feed("</stream:stream>"), 1);
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"start:stream:stream", "stanza:presence", "end:stream:stream"}));
}

// The abandoned stream gets no end event: the log holds two stream starts in a row, and the
// half-read message never appears.
TEST_F(XmppParserTest, resetDropsPartialStanzaAndStartsAFreshStream)
{
    feed(kHeader);
    feed("<message><body>half");
    EXPECT_EQ(XmppParser_Reset(parser), 1);
    EXPECT_EQ(feed(kHeader), 1);
    feed("<presence/>");
    EXPECT_EQ(events.stanzas, (std::vector<std::string>{"<presence/>"}));
    EXPECT_EQ(events.log.front(), "start:stream:stream");
    EXPECT_EQ(events.log[1], "start:stream:stream");
}

// Every tag, attribute and entity is cut at every possible place, including inside "&amp;", so the
// parser has to carry its state across calls.
TEST_F(XmppParserTest, byteByByteFeedingGivesTheSameStanzas)
{
    std::string all = std::string(kHeader) + "<message><body>a&amp;b</body></message><iq type='result'/>";
    for (char c : all)
        ASSERT_EQ(XmppParser_Feed(parser, &c, 1), 1);
    ASSERT_EQ(events.stanzas.size(), 2u);
    EXPECT_EQ(events.stanzas[0], "<message><body>a&amp;b</body></message>");
    EXPECT_EQ(events.stanzas[1], "<iq type=\"result\"/>");
}

struct BrokenCase {
    const char* name;
    std::string bytes;
};

class XmppParserBrokenTest : public XmppParserTest, public ::testing::WithParamInterface<BrokenCase> {};

// Once a feed has failed, even well-formed input is refused until the reset. The second pass feeds
// pieces of 3 bytes and stops at the first 0, since the error may show up in any piece.
TEST_P(XmppParserBrokenTest, malformedInputIsReportedAsError)
{
    std::string bytes = GetParam().bytes;
    // Fed whole and, on a fresh parser, in small pieces: both must fail cleanly.
    EXPECT_EQ(feed(bytes), 0);
    EXPECT_EQ(feed("<more/>"), 0);
    XmppParser_Reset(parser);
    int pieceRc = 1;
    for (size_t i = 0; i < bytes.size() && pieceRc; i += 3)
        pieceRc = XmppParser_Feed(parser, bytes.data() + i, std::min<size_t>(3, bytes.size() - i));
    EXPECT_EQ(pieceRc, 0);
}

// "nulByte" passes its length of 8 (3 + 1 + 4) because the string would otherwise end at the NUL.
// "doctype" is well-formed XML but is refused all the same, so a stream cannot define entities of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Broken, XmppParserBrokenTest,
    ::testing::Values(BrokenCase{"mismatchedEnd", std::string(kHeader) + "<a><b></a>"},
                      BrokenCase{"garbageBeforeRoot", "hello <stream:stream>"},
                      BrokenCase{"badAttribute", std::string(kHeader) + "<a x=1/>"},
                      BrokenCase{"undefinedEntity", std::string(kHeader) + "<a>&bogus;</a>"},
                      BrokenCase{"nulByte", std::string(kHeader) + std::string("<a>\0</a>", 8)},
                      BrokenCase{"badUtf8", std::string(kHeader) + "<a>\xff\xfe</a>"},
                      BrokenCase{"unclosedTag", std::string(kHeader) + "<a <b/>"},
                      BrokenCase{"secondRoot", "<x/><y/>"},
                      BrokenCase{"doctype", "<!DOCTYPE x [<!ENTITY a 'aaaa'>]><x>&a;</x>"},
                      BrokenCase{"closeWithoutOpen", "</stream:stream>"},
                      BrokenCase{"badCharRef", std::string(kHeader) + "<a>&#0;</a>"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST_F(XmppParserTest, deepNestingAndLongTextStayIntact)
{
    feed(kHeader);
    std::string open, close;
    // As deep as a stanza may be: the message and 63 levels below it.
    for (int i = 0; i < 63; ++i) {
        open += "<n>";
        close += "</n>";
    }
    std::string body(200000, 'q');
    ASSERT_EQ(feed("<message>" + open + body + close + "</message>"), 1);
    ASSERT_EQ(events.stanzas.size(), 1u);
    EXPECT_EQ(events.stanzas[0], "<message>" + open + body + close + "</message>");
}

// Names and values of every length land across the ends of the stanza's
// memory chunks, which grow from 4 KB: each reads back whole.
TEST_F(XmppParserTest, namesAndValuesAcrossMemoryChunksStayIntact)
{
    feed(kHeader);
    std::string xml = "<message>";
    for (int i = 0; i < 400; ++i) {
        const std::string name = "a" + std::to_string(i) + std::string(i % 7, 'k');
        const std::string value((i * 37) % 300, 'v');
        xml += "<e" + std::string(i % 5, 'n') + " " + name + "=\"" + value + "\"/>";
    }
    ASSERT_EQ(feed(xml + "</message>"), 1);
    ASSERT_EQ(events.stanzas.size(), 1u);
    EXPECT_EQ(events.stanzas[0], xml + "</message>");
}

// One setting of the limits and the input to try under it. accepted says whether the body must
// come through as one stanza or fail.
struct LimitCase {
    const char* name;
    int maxDepth;     // 0: default
    size_t maxBytes;  // 0: default
    std::string body; // after the stream header
    bool accepted;
};

class XmppParserLimitTest : public XmppParserTest, public ::testing::WithParamInterface<LimitCase> {};

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Builds the given number of elements inside each other, so the outermost one counts as level 1:
// nested(2) is "<n><n></n></n>".
std::string nested(int levels, const std::string& inner = "")
{
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return open + inner + close;
}

// A stanza over a limit is an XML error: it is never delivered, not even in
// part, and the stream accepts nothing more until it is reset.
TEST_P(XmppParserLimitTest, stanzaOverALimitIsAnErrorAndNeverDelivered)
{
    // The stanza "before" shows that the stream worked up to that point, so an accepted body makes
    // two stanzas and a refused one leaves one. "after" must then be refused as well, until the
    // reset lets a fresh stream through.
    const LimitCase& c = GetParam();
    XmppParser_SetLimits(parser, c.maxDepth, c.maxBytes);
    ASSERT_EQ(feed(kHeader), 1);
    ASSERT_EQ(feed("<presence id='before'/>"), 1);
    EXPECT_EQ(feed(c.body), c.accepted ? 1 : 0);
    EXPECT_EQ(events.stanzas.size(), c.accepted ? 2u : 1u);
    EXPECT_EQ(feed("<presence id='after'/>"), c.accepted ? 1 : 0);
    XmppParser_Reset(parser);
    ASSERT_EQ(feed(std::string(kHeader) + "<presence/>"), 1);
    EXPECT_EQ(events.log.back(), "stanza:presence");
}

// "sizeAtLimit" is exactly 1000 bytes: 3 for "<m>", 993 of text and 4 for "</m>".
// "childrenOverSize" has 300 * 4 + 7 = 1207 bytes with no single large part, so tags count too.
// The unfinished cases must fail without their end ever arriving, or a sender could make the
// parser store text without bound. "millionLevelsUnclosed" keeps the first 3000000 characters,
// which are the opening tags alone.
INSTANTIATE_TEST_SUITE_P(
    Limits, XmppParserLimitTest,
    ::testing::Values(LimitCase{"depthAtLimit", 0, 0, nested(64), true},
                      LimitCase{"depthOverLimit", 0, 0, nested(65), false},
                      LimitCase{"millionLevels", 0, 0, nested(1000000), false},
                      LimitCase{"millionLevelsUnclosed", 0, 0, nested(1000000).substr(0, 3000000), false},
                      LimitCase{"depthSetLower", 3, 0, nested(4), false},
                      LimitCase{"sizeAtLimit", 0, 1000, "<m>" + std::string(1000 - 7, 'x') + "</m>", true},
                      LimitCase{"textOverSize", 0, 1000, "<m>" + std::string(1000, 'x') + "</m>", false},
                      LimitCase{"unfinishedTextOverSize", 0, 1000, "<m>" + std::string(5000, 'x'), false},
                      LimitCase{"startTagOverSize", 0, 1000, "<m a='" + std::string(5000, 'x'), false},
                      LimitCase{"childrenOverSize", 0, 1000, "<m>" + repeat("<c/>", 300) + "</m>", false},
                      LimitCase{"spaceBetweenStanzasNotCounted", 0, 1000,
                                std::string(5000, ' ') + "<m>x</m>" + std::string(5000, '\n'), true},
                      LimitCase{"defaultSizeExceeded", 0, 0,
                                "<m>" + std::string(XMPP_PARSER_MAX_BYTES, 'x') + "</m>", false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

TEST(XmppParserFuzzTest, mutatedStreamsNeverCrashAndReportErrors)
{
    const std::string valid = std::string(kHeader) +
                              "<message id='m1' to='a@b'><body>x &amp; y</body><action class='c' method='m'>"
                              "<list><object id='1'/></list></action></message><iq type='result' id='r'/>"
                              "</stream:stream>";
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    // The fixed seed makes every run damage the streams in the same way, so a failure can be
    // repeated. Adding or removing a call to next() changes all mutations that follow.
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int errors = 0;
    for (int round = 0; round < 500; ++round) {
        std::string bytes = valid;
        // The bound is drawn again before each pass. The first pass always runs, and there can be
        // at most four.
        for (int m = 0; m < 1 + static_cast<int>(next() % 4); ++m) {
            // Four passes erase at most 20 bytes, far fewer than the stream has, so the size is
            // never 0 here.
            size_t at = next() % bytes.size();
            switch (next() % 3) {
            case 0:
                bytes[at] = static_cast<char>(next() & 0xff);
                break;
            case 1:
                bytes.erase(at, 1 + next() % 5);
                break;
            default:
                // The 7 characters that carry meaning in markup, one of which is put in at a
                // random place.
                bytes.insert(at, 1, "<>&'\"/="[next() % 7]);
                break;
            }
        }
        Events events;
        XmppParser* parser = XmppParser_New(ctx, onStart, onEnd, onStanza, &events);
        int rc = 1;
        // Feeds pieces of 1 to 40 bytes, so damage also falls on block borders, and stops at the
        // first error.
        for (size_t i = 0; i < bytes.size() && rc;) {
            size_t n = std::min<size_t>(1 + next() % 40, bytes.size() - i);
            rc = XmppParser_Feed(parser, bytes.data() + i, n);
            i += n;
        }
        // Adds 1 for a round that ended in an error. Damage inside plain text can leave the XML
        // valid, so not every round has to count.
        errors += rc == 0;
        XmppParser_Free(parser);
    }
    // Most mutations break the XML and are reported; none may crash or leak.
    EXPECT_GT(errors, 250);
    XmppCtx_Destroy(ctx);
}

} // namespace

} // namespace xmpp_parser_test
