/*
 * Exercises the base record on its own: reading the common stanza header and writing it back out.
 * A table covers which headers are accepted, when an acknowledgement is asked for and what an
 * error stanza must contain. Single tests then check the fields read, the id given on building,
 * and the refusals. Building depends on the process-wide IMStanzaContext, which one test clears on
 * purpose.
 */
#include "core/im/IMData.h"

#include "StanzaTestKit.h"
#include "core/im/IMStanzaContext.h"

#include <gtest/gtest.h>

namespace im_data_test {

namespace {

class IMDataTest : public StanzaTestKit {};

struct BaseCase {
    const char* label;
    std::string xml;
    bool parses;
    // Compared only when the parse succeeds; in failing rows the 0 is just a filler.
    int errorCode;
    bool ask;
};

class IMDataParseTest : public StanzaTestKit, public ::testing::WithParamInterface<BaseCase> {};

TEST_P(IMDataParseTest, baseParseChecksTheHeader)
{
    auto stanza = parse(GetParam().xml);
    ASSERT_TRUE(stanza);
    IMData data(15000, 0);
    ASSERT_EQ(data.ParseStanza(stanza.get()), GetParam().parses);
    // Also read when the header is incomplete: such a message is still acknowledged.
    EXPECT_EQ(data.ask, GetParam().ask);
    if (GetParam().parses) {
        EXPECT_EQ(data.errorCode, GetParam().errorCode);
    }
}

// Without an ask attribute a message defaults to true and an iq to false; an explicit value
// overrides either. Dropping id, to or from makes the parse fail. An error stanza needs an error
// child with both code and description, so code 503 alone is refused.
INSTANTIATE_TEST_SUITE_P(
    Stanzas, IMDataParseTest,
    ::testing::Values(
        BaseCase{"iq", "<iq id='1' to='a' from='b' type='result'/>", true, 0, false},
        BaseCase{"message", "<message id='1' to='a' from='b' type='chat'/>", true, 0, true},
        BaseCase{"askFalse", "<message id='1' to='a' from='b' ask='false'/>", true, 0, false},
        BaseCase{"iqAskTrue", "<iq id='1' to='a' from='b' ask='true'/>", true, 0, true},
        BaseCase{"noId", "<iq to='a' from='b'/>", false, 0, false},
        BaseCase{"noTo", "<iq id='1' from='b'/>", false, 0, false},
        BaseCase{"noFrom", "<iq id='1' to='a'/>", false, 0, false},
        BaseCase{"messageNoTo", "<message id='1' from='b' type='chat'/>", false, 0, true},
        BaseCase{"messageNoToAskFalse", "<message id='1' from='b' ask='false'/>", false, 0, false},
        BaseCase{"error",
                 "<iq id='1' to='a' from='b' type='error'><error code='503' description='busy'/></iq>", true,
                 503, false},
        BaseCase{"errorNoDescription", "<iq id='1' to='a' from='b' type='error'><error code='503'/></iq>",
                 false, 0, false},
        BaseCase{"errorNoCode", "<iq id='1' to='a' from='b' type='error'><error description='x'/></iq>",
                 false, 0, false},
        BaseCase{"errorNoChild", "<iq id='1' to='a' from='b' type='error'/>", false, 0, false}),
    [](const ::testing::TestParamInfo<BaseCase>& info) { return std::string(info.param.label); });

TEST_F(IMDataTest, parseReadsTheActionAndTheErrorText)
{
    auto stanza = parse("<iq id='7' to='a' from='b' type='set'><action class='room' method='add'/></iq>");
    IMData data(14000, 3);
    ASSERT_TRUE(data.ParseStanza(stanza.get()));
    EXPECT_EQ(data.name, "iq");
    EXPECT_EQ(data.id, "7");
    EXPECT_EQ(data.type, "set");
    EXPECT_EQ(data.actionClass, "room");
    EXPECT_EQ(data.actionMethod, "add");
    // A code that is not a number does not fail the parse but reads as 0, so errorCode 0 alone
    // does not prove success; type still says error.
    auto error =
        parse("<iq id='8' to='a' from='b' type='error'><error code='x' description='bad &amp; sad'/></iq>");
    IMData failed(14000, 3);
    ASSERT_TRUE(failed.ParseStanza(error.get()));
    EXPECT_EQ(failed.errorCode, 0);
    EXPECT_EQ(failed.errorText, "bad & sad");
}

// The first build fills in a 32-character id and later builds keep it, so a repeated stanza
// carries the same id. Unset fields such as to and type are left out instead of being written
// empty.
TEST_F(IMDataTest, buildGivesAnIdAndTheOwnJid)
{
    IMData data(10000, 0);
    auto stanza = data.BuildStanza();
    ASSERT_TRUE(stanza);
    EXPECT_EQ(data.name, "iq");
    EXPECT_EQ(data.id.size(), 32u);
    EXPECT_EQ(canonical(*stanza), "<iq from=\"" + std::string(kOwnJid) + "\" id=\"" + data.id + "\"/>");
    std::string first = data.id;
    EXPECT_TRUE(data.BuildStanza());
    EXPECT_EQ(data.id, first);
}

TEST_F(IMDataTest, buildFailsForOtherNamesAndWithoutContext)
{
    // Tried while the context is still set, so this failure comes from the name; the second record
    // keeps its default name and fails for want of a context.
    IMData presence(10000, 0);
    presence.name = "presence";
    EXPECT_FALSE(presence.BuildStanza());
    IMStanzaContext::Set(nullptr, "");
    IMData data(10000, 0);
    EXPECT_FALSE(data.BuildStanza());
}

TEST_F(IMDataTest, parseRejectsNullAndNamelessStanzas)
{
    IMData data(10000, 0);
    EXPECT_FALSE(data.ParseStanza(nullptr));
    // Created from a valid context but never given a name, which is a different case from the null
    // pointer above.
    CppStanza nameless(ctx);
    EXPECT_FALSE(data.ParseStanza(&nameless));
}

} // namespace

} // namespace im_data_test
