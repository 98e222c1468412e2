/*
 * Checks how CppStanza writes, parses, searches and copies element trees. Most tests build a tree
 * or parse a literal, then compare lookups with the expected text, often after a round trip
 * through ToText and parse. Others read the node's reference count to show who holds it.
 */
#include "core/im/CppStanza.h"

#include "StanzaTestKit.h"
#include "core/xmpp/XmppStanza.h"

#include <gtest/gtest.h>

#include <vector>

namespace cpp_stanza_test {

namespace {

class CppStanzaTest : public StanzaTestKit {};

TEST_F(CppStanzaTest, textChildIsWrittenAsCDataOnlyWhenItHoldsMarkup)
{
    CppStanza root(ctx);
    root.SetName("message");
    root.AddTextChild("body", "hello");
    root.AddTextChild("note", "a<b");
    // Empty text keeps an open and a close tag in the output, and reads back as an empty string.
    root.AddTextChild("empty", "");
    EXPECT_EQ(root.ToText(),
              "<message><body>hello</body><note><![CDATA[a<b]]></note><empty></empty></message>");
    auto parsed = parse(root.ToText());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->GetChildText("note"), "a<b");
    EXPECT_EQ(parsed->GetChildText("empty"), "");
}

// A NUL (or any character XML forbids) is dropped, never taken for the end of the text.
TEST_F(CppStanzaTest, forbiddenCharactersInTextAreDroppedAndTheRestKept)
{
    CppStanza root(ctx);
    root.SetName("message");
    // The length is passed because a plain literal would end at the NUL. The six characters are a,
    // NUL, b, <, c and 0x01; without the two forbidden ones "ab<c" remains.
    root.AddTextChild("body", std::string("a\0b<c\x01", 6));
    // Holds markup, a NUL and "]]>" together, so the text must be split over CDATA sections and
    // still come back whole.
    root.AddTextChild("note", std::string("x<\0y]]>z", 8));
    root.AddText(std::string("\0tail", 5));
    // Read before any output is made: the characters are dropped when the text is added, not when
    // it is written.
    EXPECT_EQ(root.GetChildText("body"), "ab<c");
    EXPECT_EQ(root.GetText(), "tail");
    auto parsed = parse(root.ToText());
    ASSERT_TRUE(parsed) << root.ToText();
    EXPECT_EQ(parsed->GetChildText("body"), "ab<c");
    EXPECT_EQ(parsed->GetChildText("note"), "x<y]]>z");
    EXPECT_EQ(parsed->GetText(), "tail");
}

TEST_F(CppStanzaTest, attributeValuesAreEscapedOnceOnTheWire)
{
    CppStanza root(ctx);
    root.SetName("iq");
    root.SetAttribute("name", "a&b");
    // The tree keeps the raw value; the entity appears only in the text form, and parsing turns it
    // back.
    EXPECT_STREQ(root.GetAttribute("name"), "a&b");
    EXPECT_EQ(root.ToText(), "<iq name=\"a&amp;b\"/>");
    auto parsed = parse(root.ToText());
    ASSERT_TRUE(parsed);
    EXPECT_STREQ(parsed->GetAttribute("name"), "a&b");
}

TEST_F(CppStanzaTest, directAttributesKeepTheirValueAndStayWellFormed)
{
    CppStanza root(ctx);
    root.SetName("message");
    root.SetTo("a&b");
    auto parsed = parse(root.ToText());
    ASSERT_TRUE(parsed);
    EXPECT_STREQ(parsed->GetAttribute("to"), "a&b");
}

TEST_F(CppStanzaTest, childTextOfAnElementWithoutTextIsEmpty)
{
    auto parsed = parse("<iq><action><list><object/></list></action><x>1<y/>2</x></iq>");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->GetChildText("action"), "");
    EXPECT_EQ(parsed->GetChildText("missing"), "");
    EXPECT_EQ(parsed->GetChildText(nullptr), "");
    // Text on both sides of the child <y/> is joined, while "action" above has only element
    // children and so gives no text.
    EXPECT_EQ(parsed->GetChildText("x"), "12");
}

TEST_F(CppStanzaTest, lookupsReturnNoneForMissingNodes)
{
    auto parsed = parse("<iq><action/></iq>");
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->GetChild("none"));
    EXPECT_FALSE(parsed->GetChildByPath("action/list/object"));
    EXPECT_TRUE(parsed->GetChildByPath("action"));
    EXPECT_FALSE(parsed->GetChild("action")->NextSibling());
    EXPECT_EQ(parsed->GetAttribute("type"), nullptr);
    EXPECT_FALSE(parsed->IsError());
}

TEST_F(CppStanzaTest, childWrappersDoNotOutliveTheirOwnReference)
{
    CppStanza root(ctx);
    root.SetName("iq");
    auto child = root.AddChild("action");
    ASSERT_TRUE(child);
    EXPECT_EQ(XmppStanza_RefCount(child->Node()), 2); // the parent's and the wrapper's
    child.reset();
    auto again = root.GetChild("action");
    ASSERT_TRUE(again);
    // Still 2 after the first wrapper is gone: had reset() kept its reference, the count would be
    // 3 here.
    EXPECT_EQ(XmppStanza_RefCount(again->Node()), 2);
}

TEST_F(CppStanzaTest, copyIsDeepAndIndependent)
{
    auto parsed = parse("<message id='1'><body>x</body></message>");
    ASSERT_TRUE(parsed);
    auto copy = parsed->Copy();
    copy->SetId("2");
    copy->AddTextChild("extra", "y");
    EXPECT_STREQ(parsed->GetId(), "1");
    EXPECT_FALSE(parsed->GetChild("extra"));
    EXPECT_EQ(copy->GetChildText("body"), "x");
    // Only the wrapper holds the copy, as it has no parent; a count of 2 would mean that something
    // else shares the node.
    EXPECT_EQ(XmppStanza_RefCount(copy->Node()), 1);
}

// The last step of the path visits all element siblings, so <other> is seen too, while the blank
// between the first two objects is passed over.
TEST_F(CppStanzaTest, pathWalkVisitsElementSiblingsWhateverTheirName)
{
    auto parsed =
        parse("<iq><action><list><object n='1'/> <object n='2'/><other n='3'/></list></action></iq>");
    ASSERT_TRUE(parsed);
    std::vector<std::string> seen;
    ForEachAtPath(*parsed, "action/list/object",
                  [&seen](const CppStanza& node) { seen.push_back(node.AttributeText("n")); });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
}

// The two checks are independent: IsMessage goes by the element's name and IsError by its type
// attribute.
TEST_F(CppStanzaTest, messageAndErrorChecks)
{
    auto error = parse("<message type='error'/>");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->IsMessage());
    EXPECT_TRUE(error->IsError());
    auto iq = parse("<iq type='result'/>");
    EXPECT_FALSE(iq->IsMessage());
    EXPECT_FALSE(iq->IsError());
}

} // namespace

} // namespace cpp_stanza_test
