/*
 * Checks stanza trees from building to release: rendering to XML, escaping and filtering of text,
 * lookup by name, namespace and path, deep copies, reference counts and running out of memory.
 * Stanzas are reference counted; a parent holds its own reference to a child, so the creator drops
 * its reference after adding. Rendered and copied strings belong to the context and are freed
 * through it. The context must therefore outlive the stanzas and strings made from it.
 */
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza_p.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace xmpp_stanza_test {
namespace {

// Owns the context for one test. Stanzas from tag() and text() come with one reference, which the
// test must release or hand over through add().
class XmppStanzaTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = XmppCtx_New(nullptr, nullptr); }
    void TearDown() override { XmppCtx_Destroy(ctx); }

    XmppStanza* tag(const char* name)
    {
        XmppStanza* s = XmppStanza_New(ctx);
        XmppStanza_SetName(s, name);
        return s;
    }
    XmppStanza* text(const char* t)
    {
        XmppStanza* s = XmppStanza_New(ctx);
        XmppStanza_SetText(s, t);
        return s;
    }
    // Adds child to parent and drops the creator's reference.
    XmppStanza* add(XmppStanza* parent, XmppStanza* child)
    {
        XmppStanza_AddChild(parent, child);
        XmppStanza_Release(child);
        // The pointer stays usable because the parent now holds the child, but it is borrowed: it
        // is valid while the parent lives and must not be released again.
        return child;
    }
    // Renders to a std::string by length. A failed rendering gives an empty string, so tests that
    // expect failure also pass rc to see the code.
    std::string serialise(XmppStanza* s, int* rc = nullptr)
    {
        char* out = nullptr;
        size_t len = 0;
        int r = XmppStanza_ToText(s, &out, &len);
        if (rc)
            *rc = r;
        std::string result = out ? std::string(out, len) : std::string();
        XmppCtx_Free(ctx, out);
        return result;
    }

    XmppCtx* ctx = nullptr;
};

// One rendering case. The builder receives the context as an argument because the table is made
// before any fixture, and so any context, exists.
struct SerialiseCase {
    const char* name;
    // Builds the stanza on a context; the case owns the returned reference.
    std::function<XmppStanza*(XmppCtx*)> build;
    std::string expected;
};

// Does the same as the fixture's tag(), but as a free function, since the captureless builders in
// the table have no fixture object to call.
XmppStanza* makeTag(XmppCtx* ctx, const char* name)
{
    XmppStanza* s = XmppStanza_New(ctx);
    XmppStanza_SetName(s, name);
    return s;
}

// A tag holding one text node with those bytes.
XmppStanza* tagWithText(XmppCtx* ctx, const char* name, const std::string& bytes)
{
    XmppStanza* s = makeTag(ctx, name);
    XmppStanza* t = XmppStanza_New(ctx);
    // The size is passed along so that NUL bytes inside the text reach the stanza instead of
    // ending it.
    XmppStanza_SetTextWithSize(t, bytes.data(), bytes.size());
    XmppStanza_AddChild(s, t);
    XmppStanza_Release(t);
    return s;
}

class XmppStanzaSerialiseTest : public XmppStanzaTest, public ::testing::WithParamInterface<SerialiseCase> {};

TEST_P(XmppStanzaSerialiseTest, serialisesExactly)
{
    XmppStanza* s = GetParam().build(ctx);
    EXPECT_EQ(serialise(s), GetParam().expected);
    XmppStanza_Release(s);
}

// Each case compares the whole output, so an extra space, a changed attribute order or a different
// escape fails. Text and attribute values follow different rules: quotes are escaped in attributes
// and left alone in text.
INSTANTIATE_TEST_SUITE_P(
    Stanzas, XmppStanzaSerialiseTest,
    ::testing::Values(
        SerialiseCase{"emptyTagSelfCloses", [](XmppCtx* c) { return makeTag(c, "presence"); }, "<presence/>"},
        SerialiseCase{"textChildBetweenStartAndEnd",
                      [](XmppCtx* c) { return tagWithText(c, "body", "hello"); }, "<body>hello</body>"},
        SerialiseCase{"attributesInTableOrder",
                      [](XmppCtx* c) {
                          // The attributes are set as type, id, to and come out as id, to, type,
                          // so the order of the calls is not kept. Nor is it alphabetical: the
                          // next case writes x before to. Callers must not depend on it.
                          XmppStanza* iq = makeTag(c, "iq");
                          XmppStanza_SetType(iq, "set");
                          XmppStanza_SetId(iq, "abc");
                          XmppStanza_SetAttribute(iq, "to", "sso.example.com");
                          XmppStanza* q = makeTag(c, "query");
                          XmppStanza_AddChild(iq, q);
                          XmppStanza_Release(q);
                          return iq;
                      },
                      "<iq id=\"abc\" to=\"sso.example.com\" type=\"set\"><query/></iq>"},
        SerialiseCase{"attributeValuesEscapedPlainOnesUnchanged",
                      [](XmppCtx* c) {
                          XmppStanza* s = makeTag(c, "a");
                          XmppStanza_SetAttribute(s, "x", "1&2<3>\"'");
                          // The characters of an ordinary JID, such as @, / and _, must pass
                          // through unescaped.
                          XmppStanza_SetAttribute(s, "to", "10001@im.example.com/pc_AB12");
                          return s;
                      },
                      "<a x=\"1&amp;2&lt;3&gt;&quot;&apos;\" to=\"10001@im.example.com/pc_AB12\"/>"},
        SerialiseCase{"textEscapedAndForbiddenCharactersDropped",
                      [](XmppCtx* c) { return tagWithText(c, "b", "</a>\x01x\ty\x1f\xef\xbf\xbf&\"'"); },
                      "<b>&lt;/a&gt;x\ty&amp;\"'</b>"},
        SerialiseCase{"textCannotEndTheElement",
                      [](XmppCtx* c) { return tagWithText(c, "body", "</body><subject>x</subject>]]>"); },
                      "<body>&lt;/body&gt;&lt;subject&gt;x&lt;/subject&gt;]]&gt;</body>"},
        SerialiseCase{"carriageReturnKeptAsReference",
                      [](XmppCtx* c) { return tagWithText(c, "b", "a\r\nb"); }, "<b>a&#13;\nb</b>"},
        SerialiseCase{"nulInTextIsDroppedNotAnEnd",
                      [](XmppCtx* c) { return tagWithText(c, "b", std::string("a\0b<\0c", 6)); },
                      "<b>ab&lt;c</b>"},
        SerialiseCase{"cdataTextInSectionsSplitAtTheirEnd",
                      [](XmppCtx* c) {
                          // The text contains the sequence that ends a CDATA section, so it is cut
                          // between "]]" and ">": the first section ends after the brackets and a
                          // second begins with ">". Inside the sections < and & stay unescaped.
                          XmppStanza* s = makeTag(c, "b");
                          XmppStanza* t = XmppStanza_New(c);
                          // Eleven bytes are the ten written characters plus the literal's own
                          // terminator, so there are two NULs, one in the middle and one at the
                          // end. Both are dropped.
                          const std::string text("a<b]]>c&\0d", 11);
                          XmppStanza_SetCDataText(t, text.data(), text.size());
                          XmppStanza_AddChild(s, t);
                          XmppStanza_Release(t);
                          return s;
                      },
                      "<b><![CDATA[a<b]]]]><![CDATA[>c&d]]></b>"},
        SerialiseCase{
            "wellFormedMultiByteCharactersKept",
            [](XmppCtx* c) { return tagWithText(c, "b", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x7f"); },
            "<b>\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x7f</b>"},
        SerialiseCase{"surrogatesDropped",
                      [](XmppCtx* c) {
                          // ED A0 80 and ED BF BF encode U+D800 and U+DFFF, the two ends of the
                          // surrogate range. The literals are split because b and c are hex digits
                          // and would extend the escape before them.
                          return tagWithText(c, "b",
                                             "a\xed\xa0\x80"
                                             "b\xed\xbf\xbf"
                                             "c");
                      },
                      "<b>abc</b>"},
        SerialiseCase{"bytesThatAreNotUtf8Dropped",
                      [](XmppCtx* c) {
                          // A stray continuation byte, an overlong form, a byte never
                          // used, a code point past U+10FFFF and a cut-off character.
                          return tagWithText(c, "b",
                                             "a\x80"
                                             "b\xc0\xaf"
                                             "c\xff"
                                             "d\xf4\x90\x80\x80"
                                             "e\xe4\xb8");
                      },
                      "<b>abcde</b>"},
        SerialiseCase{"attributeBytesThatAreNotUtf8Dropped",
                      [](XmppCtx* c) {
                          XmppStanza* s = makeTag(c, "a");
                          // E4 B8 is cut off by another E4 that starts a complete character.
                          // Dropping three bytes for the first lead byte would destroy the valid
                          // one, so just the two broken bytes may go.
                          XmppStanza_SetAttribute(s, "x", "&\xe4\xb8\xe4\xb8\xad\x01");
                          return s;
                      },
                      "<a x=\"&amp;\xe4\xb8\xad\"/>"}),
    [](const ::testing::TestParamInfo<SerialiseCase>& info) { return info.param.name; });

TEST_F(XmppStanzaTest, settingAttributeTwiceKeepsOneEntry)
{
    XmppStanza* s = tag("a");
    XmppStanza_SetAttribute(s, "k", "1");
    XmppStanza_SetAttribute(s, "k", "2");
    // The second set replaces the value under the same key, so the count stays at 1.
    EXPECT_EQ(XmppStanza_GetAttributeCount(s), 1);
    EXPECT_STREQ(XmppStanza_GetAttribute(s, "k"), "2");
    XmppStanza_Release(s);
}

TEST_F(XmppStanzaTest, kindErrorsReturnMinusTwoAndChangeNothing)
{
    // A new stanza is neither tag nor text until a name or text is set. Until then it takes no
    // attributes and cannot be rendered, and once it has a kind, the setter of the other kind is
    // refused.
    XmppStanza* fresh = XmppStanza_New(ctx);
    EXPECT_EQ(XmppStanza_SetAttribute(fresh, "a", "b"), XMPP_EINVOP);
    int rc = 0;
    EXPECT_EQ(serialise(fresh, &rc), "");
    EXPECT_EQ(rc, XMPP_EINVOP);
    XmppStanza* t = text("x");
    EXPECT_EQ(XmppStanza_SetName(t, "n"), XMPP_EINVOP);
    EXPECT_STREQ(XmppStanza_GetTextPtr(t), "x");
    XmppStanza* g = tag("g");
    EXPECT_EQ(XmppStanza_SetText(g, "y"), XMPP_EINVOP);
    EXPECT_STREQ(XmppStanza_GetName(g), "g");
    // A bad child ends the whole rendering with its code.
    XmppStanza_AddChild(g, fresh);
    EXPECT_EQ(serialise(g, &rc), "");
    EXPECT_EQ(rc, XMPP_EINVOP);
    // The tag holds its own reference to this stanza, so this drops just the creator's; the stanza
    // goes away with the tag below.
    XmppStanza_Release(fresh);
    XmppStanza_Release(t);
    XmppStanza_Release(g);
}

TEST_F(XmppStanzaTest, bufferBoundariesGiveCompleteNulTerminatedText)
{
    // Three sizes lie directly around 4096, where an error of one for the terminator would show,
    // and 9000 needs more than twice that. The tags take 3 + 4 bytes, so a total of 4096 has a
    // body of 4089.
    for (size_t total : {4095u, 4096u, 4097u, 9000u}) {
        XmppStanza* s = tag("m");
        // "<m>" + body + "</m>" is total bytes.
        add(s, text(std::string(total - 7, 'x').c_str()));
        char* out = nullptr;
        size_t len = 0;
        ASSERT_EQ(XmppStanza_ToText(s, &out, &len), 0);
        EXPECT_EQ(len, total);
        EXPECT_EQ(out[len], '\0');
        EXPECT_EQ(std::string(out, 3), "<m>");
        // Built without a length, so it reads up to the NUL; a misplaced terminator would make the
        // comparison fail.
        EXPECT_EQ(std::string(out + len - 4), "</m>");
        XmppCtx_Free(ctx, out);
        XmppStanza_Release(s);
    }
}

// Written in the caller's room while it fits (its NUL included), else moved to
// the context's memory with what was written so far; a failure frees only that.
TEST_F(XmppStanzaTest, textInTheCallersRoomMovesOutWhenItDoesNotFit)
{
    char room[64];
    // With 64 bytes of room, 63 characters and the NUL just fit, while 64 characters do not. The
    // markup takes 10 + 4 bytes, hence the 14 below.
    for (size_t total : {62u, 63u, 64u, 65u, 9000u}) {
        XmppStanza* s = tag("m");
        XmppStanza_SetAttribute(s, "id", "1");
        // "<m id=\"1\">" + body + "</m>" is total bytes.
        add(s, text(std::string(total - 14, 'x').c_str()));
        char* out = nullptr;
        size_t len = 0;
        ASSERT_EQ(XmppStanza_ToTextIn(s, room, sizeof room, &out, &len), 0);
        EXPECT_EQ(out == room, total < sizeof room) << total;
        EXPECT_EQ(out[len], '\0');
        EXPECT_EQ(std::string(out, len), serialise(s)) << total;
        // The result needs freeing only when it is not the caller's own buffer, so every caller
        // has to make this comparison.
        if (out != room)
            XmppCtx_Free(ctx, out);
        XmppStanza_Release(s);
    }
    XmppStanza* s = tag("m");
    add(s, text(std::string(100, 'x').c_str()));
    add(s, XmppStanza_New(ctx)); // no name: cannot be written
    // Both outputs start with misleading values, so the checks show that a failure resets them.
    // The 100 characters of text exceed the room, so writing has already moved to context memory
    // when the nameless child stops it.
    char* out = room;
    size_t len = 7;
    EXPECT_EQ(XmppStanza_ToTextIn(s, room, sizeof room, &out, &len), XMPP_EINVOP);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0u);
    XmppStanza_Release(s);
}

// A text is stored without what XML forbids and measured by its length, not by a NUL.
TEST_F(XmppStanzaTest, storedTextHoldsNoForbiddenCharacters)
{
    XmppStanza* t = XmppStanza_New(ctx);
    // Eight bytes: a, NUL, b, 01, c and the three bytes of U+FFFE. The literal is split because c
    // is a hex digit and would join the escape before it.
    const std::string raw("a\0b\x01"
                          "c\xef\xbf\xbe",
                          8);
    ASSERT_EQ(XmppStanza_SetTextWithSize(t, raw.data(), raw.size()), 0);
    size_t len = 99;
    // This call returns a copy that must be freed, while GetTextPtr below points into the stanza
    // and must not be.
    char* copy = XmppStanza_GetText(t, &len);
    EXPECT_EQ(std::string(copy, len), "abc");
    EXPECT_STREQ(XmppStanza_GetTextPtr(t), "abc");
    XmppCtx_Free(ctx, copy);
    XmppStanza* b = tag("b");
    // Hands over the test's reference, so releasing b at the end also frees t.
    add(b, t);
    add(b, text("d"));
    copy = XmppStanza_GetText(b, &len);
    EXPECT_EQ(std::string(copy, len), "abcd");
    XmppCtx_Free(ctx, copy);
    XmppStanza_Release(b);
}

// Long runs of printable text are checked several bytes at a time: what XML
// forbids is dropped, and what it allows is kept, at every place in the run.
TEST_F(XmppStanzaTest, forbiddenCharacterIsDroppedAtEveryPlaceOfALongText)
{
    const std::string plain = "abcdefghijklmnopqrstuvwx";
    // The flag says whether XML allows the inserted character. The NUL needs the counted
    // constructor, because a literal holding just a NUL would become an empty string.
    const std::pair<std::string, bool> inserts[] = {{std::string(1, '\0'), false},
                                                    {"\x01", false},
                                                    {"\x1f", false},
                                                    {"\xef\xbf\xbf", false},
                                                    {"\xff", false},
                                                    {"\x7f", true},
                                                    {"\t", true},
                                                    {"\xc3\xa9", true}};
    for (const auto& [insert, kept] : inserts) {
        // The upper bound is inclusive so that the insert is also placed after the last letter: 24
        // letters give 25 positions.
        for (size_t at = 0; at <= plain.size(); ++at) {
            const std::string raw = plain.substr(0, at) + insert + plain.substr(at);
            XmppStanza* t = XmppStanza_New(ctx);
            ASSERT_EQ(XmppStanza_SetTextWithSize(t, raw.data(), raw.size()), 0);
            // The stored text is read up to its first NUL, so a NUL kept in the middle would
            // appear as a shortened string.
            EXPECT_EQ(std::string(XmppStanza_GetTextPtr(t)), kept ? raw : plain) << at;
            XmppStanza_Release(t);
        }
    }
}

// Trees deeper than any stack: copy, serialise and release walk them without recursion.
TEST_F(XmppStanzaTest, millionLevelTreeIsCopiedWrittenAndReleased)
{
    const int levels = 1000000;
    XmppStanza* root = tag("n");
    XmppStanza* cur = root;
    // The loop starts at 1 because the root is the first level. add() returns the child, so each
    // step goes one level deeper.
    for (int i = 1; i < levels; ++i)
        cur = add(cur, tag("n"));
    add(cur, text("x"));
    XmppStanza* copy = XmppStanza_Copy(root);
    ASSERT_NE(copy, nullptr);
    std::string written = serialise(copy);
    // A level costs 7 bytes, 3 for its start tag and 4 for its end tag, and the innermost text
    // adds 1.
    EXPECT_EQ(written.size(), static_cast<size_t>(levels) * 7 + 1);
    EXPECT_EQ(written.substr(0, 6), "<n><n>");
    // The innermost start tag follows levels - 1 others of 3 bytes each, so it begins at levels *
    // 3 - 3.
    EXPECT_EQ(written.substr(levels * 3 - 3, 8), "<n>x</n>");
    EXPECT_EQ(serialise(root), written);
    // A node shared with another holder outlives the tree it was in.
    XmppStanza* deep = XmppStanza_Clone(XmppStanza_GetChildByPath(root, "n/n/n"));
    EXPECT_EQ(XmppStanza_Release(root), 1);
    // The parent link must be cleared when the parent is freed, or the surviving node would point
    // to released memory.
    EXPECT_EQ(XmppStanza_GetParent(deep), nullptr);
    EXPECT_EQ(XmppStanza_RefCount(deep), 1);
    EXPECT_EQ(serialise(deep).size(), static_cast<size_t>(levels - 3) * 7 + 1);
    EXPECT_EQ(XmppStanza_Release(deep), 1);
    EXPECT_EQ(XmppStanza_Release(copy), 1);
}

// For a tag, the text is joined from its direct text children: "a" and "b" give "ab", and "zzz"
// one level down is left out. Without such text the result is null and the length is set to 0,
// which the starting value of 99 makes visible.
TEST_F(XmppStanzaTest, getTextJoinsDirectTextChildrenOnly)
{
    XmppStanza* s = tag("p");
    add(s, text("a"));
    XmppStanza* inner = add(s, tag("i"));
    add(inner, text("zzz"));
    add(s, text("b"));
    size_t len = 99;
    char* t = XmppStanza_GetText(s, &len);
    EXPECT_STREQ(t, "ab");
    EXPECT_EQ(len, 2u);
    XmppCtx_Free(ctx, t);
    XmppStanza* empty = tag("e");
    len = 99;
    EXPECT_EQ(XmppStanza_GetText(empty, &len), nullptr);
    EXPECT_EQ(len, 0u);
    XmppStanza_Release(empty);
    XmppStanza_Release(s);
}

struct PathCase {
    const char* name;
    const char* path;
    const char* expectedId; // none: nothing found
};

class XmppStanzaPathTest : public XmppStanzaTest, public ::testing::WithParamInterface<PathCase> {};

// The ids tell apart objects that share a name. Each list holds one or more objects, so the test
// also shows that the first match in document order is returned.
TEST_P(XmppStanzaPathTest, findsDescendantByPath)
{
    // <message><action><list><object id=o1/><object id=o2/></list><list><object
    // id=o3/></list></action></message>
    XmppStanza* msg = tag("message");
    XmppStanza* action = add(msg, tag("action"));
    XmppStanza* list1 = add(action, tag("list"));
    XmppStanza_SetId(add(list1, tag("object")), "o1");
    XmppStanza_SetId(add(list1, tag("object")), "o2");
    XmppStanza* list2 = add(action, tag("list"));
    XmppStanza_SetId(add(list2, tag("object")), "o3");
    XmppStanza* found = XmppStanza_GetChildByPath(msg, GetParam().path);
    if (GetParam().expectedId) {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(XmppStanza_GetId(found), GetParam().expectedId);
    } else {
        EXPECT_EQ(found, nullptr);
    }
    XmppStanza_Release(msg);
}

// A relative path starts with a child's name. A leading slash makes the first name refer to the
// starting stanza itself, so /iq fails on a message. A trailing slash leaves an empty last name,
// which matches nothing.
INSTANTIATE_TEST_SUITE_P(Paths, XmppStanzaPathTest,
                         ::testing::Values(PathCase{"relative", "action/list/object", "o1"},
                                           PathCase{"rooted", "/message/action/list/object", "o1"},
                                           PathCase{"wrongRoot", "/iq/action/list/object", nullptr},
                                           PathCase{"missingChild", "action/item", nullptr},
                                           PathCase{"trailingSlash", "action/list/", nullptr}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST_F(XmppStanzaTest, childLookupsByNameAndNamespace)
{
    XmppStanza* iq = tag("iq");
    // The text node comes first and has no name, so both lookups must pass over it to reach the
    // query.
    add(iq, text("t"));
    XmppStanza* q = add(iq, tag("query"));
    XmppStanza_SetNs(q, "jabber:iq:version");
    EXPECT_EQ(XmppStanza_GetChildByName(iq, "query"), q);
    EXPECT_EQ(XmppStanza_GetChildByNs(iq, "jabber:iq:version"), q);
    EXPECT_EQ(XmppStanza_GetChildByNs(iq, "other"), nullptr);
    EXPECT_TRUE(XmppStanza_IsText(XmppStanza_GetChildren(iq)));
    EXPECT_EQ(XmppStanza_GetNext(XmppStanza_GetChildren(iq)), q);
    XmppStanza_Release(iq);
}

TEST_F(XmppStanzaTest, copyIsDeepAndIndependent)
{
    XmppStanza* s = tag("a");
    XmppStanza_SetAttribute(s, "k", "v");
    add(add(s, tag("b")), text("t"));
    XmppStanza* c = XmppStanza_Copy(s);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, s);
    // Changing the original after the copy shows that the attribute tables are separate; a shared
    // table would show "changed" in the copy.
    XmppStanza_SetAttribute(s, "k", "changed");
    EXPECT_EQ(serialise(c), "<a k=\"v\"><b>t</b></a>");
    // The copied child must point to the copied parent. A link left to the original would dangle
    // once that was released.
    EXPECT_EQ(XmppStanza_GetParent(XmppStanza_GetChildren(c)), c);
    XmppStanza_Release(c);
    XmppStanza_Release(s);
}

TEST_F(XmppStanzaTest, releasingParentKeepsSharedChildAlive)
{
    XmppStanza* parent = tag("p");
    XmppStanza* child = tag("c");
    XmppStanza_AddChild(parent, child);
    // Unlike add(), this test keeps its own reference, so the count is 2: the creator's and the
    // parent's.
    EXPECT_EQ(XmppStanza_RefCount(child), 2);
    // Release returns 1 when the stanza was freed and 0 when other references remain. Freeing the
    // parent drops its reference to the child and clears the child's parent link.
    EXPECT_EQ(XmppStanza_Release(parent), 1);
    EXPECT_EQ(XmppStanza_RefCount(child), 1);
    EXPECT_EQ(XmppStanza_GetParent(child), nullptr);
    EXPECT_EQ(serialise(child), "<c/>");
    // Clone returns the same pointer and raises the count to 2, so the first release below gives 0
    // and the second gives 1. A null stanza also gives 1.
    EXPECT_EQ(XmppStanza_Clone(child), child);
    EXPECT_EQ(XmppStanza_Release(child), 0);
    EXPECT_EQ(XmppStanza_Release(child), 1);
    EXPECT_EQ(XmppStanza_Release(nullptr), 1);
}

TEST_F(XmppStanzaTest, attributesListFillsSlotsInOrder)
{
    XmppStanza* s = tag("iq");
    XmppStanza_SetType(s, "get");
    XmppStanza_SetId(s, "i1");
    const char* slots[5] = {};
    // Names and values alternate, and the result counts filled slots, not attributes: two
    // attributes fill 4. With an odd size of 3 the last name is written without its value, so
    // callers should pass an even number.
    EXPECT_EQ(XmppStanza_GetAttributes(s, slots, 4), 4);
    EXPECT_STREQ(slots[0], "id");
    EXPECT_STREQ(slots[1], "i1");
    EXPECT_STREQ(slots[2], "type");
    EXPECT_STREQ(slots[3], "get");
    EXPECT_EQ(XmppStanza_GetAttributes(s, slots, 3), 3);
    EXPECT_STREQ(slots[2], "type");
    XmppStanza_Release(s);
}

TEST_F(XmppStanzaTest, binaryTextRoundTripsThroughBase64)
{
    XmppStanza* t = XmppStanza_New(ctx);
    // The leading zero byte and the values above 127 show that the data is handled by length and
    // as unsigned bytes. Five bytes become eight characters, the last one padding.
    const unsigned char bytes[] = {0, 1, 2, 250, 255};
    ASSERT_EQ(XmppStanza_SetBinaryText(t, bytes, sizeof bytes), 0);
    EXPECT_STREQ(XmppStanza_GetTextPtr(t), "AAEC+v8=");
    size_t len = 0;
    unsigned char* back = XmppStanza_GetBinaryText(t, &len);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), len),
              std::string(reinterpret_cast<const char*>(bytes), 5));
    XmppCtx_Free(ctx, back);
    // The space and the exclamation mark are outside the base64 alphabet, so the text is stored
    // normally but cannot be read back as binary.
    XmppStanza_SetText(t, "not base64!");
    EXPECT_EQ(XmppStanza_GetBinaryText(t, &len), nullptr);
    XmppStanza_Release(t);
}

namespace {

// An allocator that fails every allocation from the n-th on.
struct Budget {
    int left;
};
void* budgetAlloc(size_t n, void* u)
{
    auto* b = static_cast<Budget*>(u);
    // The count goes on falling below zero, so after the first failure later requests fail too
    // until the budget is set again. With left at 2, two calls succeed and the third gets null.
    return b->left-- > 0 ? std::malloc(n) : nullptr;
}
void budgetFree(void* p, void*)
{
    std::free(p);
}
void* budgetRealloc(void* p, size_t n, void* u)
{
    auto* b = static_cast<Budget*>(u);
    // A refused request does not touch the old block, just as a failing realloc leaves it valid,
    // so the caller still owns it and must keep or free it.
    return b->left-- > 0 ? std::realloc(p, n) : nullptr;
}

TEST(XmppStanzaMemoryTest, outOfMemoryGivesNoneOrMinusOneAndKeepsStanza)
{
    // Large enough that setting up cannot run out. The budget is declared before the context
    // because the allocator uses it until the context is destroyed.
    Budget budget{1 << 30};
    XmppMemory mem{budgetAlloc, budgetFree, budgetRealloc, &budget};
    XmppCtx* ctx = XmppCtx_New(&mem, nullptr);
    XmppStanza* s = XmppStanza_New(ctx);
    XmppStanza_SetName(s, "iq");
    XmppStanza_SetId(s, "1");
    XmppStanza* q = XmppStanza_New(ctx);
    XmppStanza_SetName(q, "query");
    XmppStanza_AddChild(s, q);
    XmppStanza_Release(q);
    XmppStanza_SetAttribute(s, "to", "a@b");
    // Moves the point of failure one allocation further on each pass. Whatever the point, a copy
    // is either complete or null, and an attribute is either replaced or unchanged.
    for (int n = 0; n < 40; ++n) {
        budget.left = n;
        XmppStanza* copy = XmppStanza_Copy(s);
        // The budget is restored before checking, because rendering the copy allocates as well and
        // would otherwise fail for the wrong reason.
        budget.left = 1 << 30;
        if (copy) {
            char* text = nullptr;
            size_t len = 0;
            ASSERT_EQ(XmppStanza_ToText(copy, &text, &len), 0);
            EXPECT_STREQ(text, "<iq id=\"1\" to=\"a@b\"><query/></iq>");
            XmppCtx_Free(ctx, text);
            XmppStanza_Release(copy);
        }
        budget.left = n;
        int rc = XmppStanza_SetAttribute(s, "to", "c@d");
        budget.left = 1 << 30;
        ASSERT_TRUE(rc == 0 || rc == XMPP_EMEM) << rc;
        // A failed set leaves the old value in place.
        EXPECT_STREQ(XmppStanza_GetAttribute(s, "to"), rc == 0 ? "c@d" : "a@b") << n;
        EXPECT_EQ(XmppStanza_GetAttributeCount(s), 2) << n;
        // Puts the old value back, so the next pass starts from the same state and can again tell
        // a failed set from a successful one.
        XmppStanza_SetAttribute(s, "to", "a@b");
    }
    budget.left = 0;
    char* text = nullptr;
    size_t len = 7;
    // With no allocation left, rendering must report the memory error and clear both outputs. The
    // stanza itself stays readable, as the id check below shows.
    EXPECT_EQ(XmppStanza_ToText(s, &text, &len), XMPP_EMEM);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(len, 0u);
    budget.left = 1 << 30;
    EXPECT_STREQ(XmppStanza_GetId(s), "1");
    XmppStanza_Release(s);
    XmppCtx_Destroy(ctx);
}

} // namespace

} // namespace
} // namespace xmpp_stanza_test
