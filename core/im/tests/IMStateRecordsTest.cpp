/*
 * Pins the XML that read-report, read-list, recall and data-notice records write, and the fields
 * they take from received stanzas. Outgoing records pass through wire, whose sorted attributes let
 * a whole stanza be compared as one string. Incoming ones begin as XML text that parse turns into
 * a stanza for ParseStanza. Each test relies on the fixture having published a library context and
 * own JID first, and that JID is what the expected from attribute repeats.
 */
#include "core/im/IMStateRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"

#include <gtest/gtest.h>

namespace im_state_records_test {

namespace {

class IMStateRecordsTest : public StanzaTestKit {};

// Both strings are built during static initialisation, in order of declaration, so d must stay
// above own, which reads it.
const std::string d = IMDomain::Service();
const std::string own = std::string("from=\"10086@") + d + "\"";

TEST_F(IMStateRecordsTest, readReceiptWire)
{
    IMPeerReadData r;
    r.id = "R1";
    r.to = "5@" + d;
    r.messageId = "M9";
    EXPECT_EQ(wire(r),
              "<message " + own + " id=\"R1\" to=\"5@" + d +
                  "\" type=\"activity\"><action class=\"read\" method=\"add\"><messageid>M9</messageid>"
                  "</action></message>");
    IMPeerReadData read;
    ASSERT_TRUE(roundTrip(r, read));
    EXPECT_EQ(read.messageId, "M9");
    // The wire text has no ask attribute, and reading it back still gives true; the group report
    // below is the one that writes ask="false".
    EXPECT_TRUE(read.ask);
}

TEST_F(IMStateRecordsTest, groupReportIsWrittenInKeyOrderWithoutAsk)
{
    IMRoomReadGrpMsgData r;
    r.id = "G1";
    r.room = "r@conference." + d;
    // Given as b, a on purpose: the map sorts by conversation, so a is written first and the
    // expected text does not depend on insertion order.
    r.readMap = {{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(wire(r), "<message ask=\"false\" " + own + " id=\"G1\" to=\"r@conference." + d +
                           "\" type=\"activity\"><action class=\"read\" method=\"add\"><list>"
                           "<object><conversation>a</conversation><msgid>1</msgid></object>"
                           "<object><conversation>b</conversation><msgid>2</msgid></object>"
                           "</list></action></message>");
}

TEST_F(IMStateRecordsTest, receivedGroupReportKeepsTheLastEntryPerConversation)
{
    auto stanza =
        parse("<message id='1' to='me' from='r@conference." + d +
              "' type='activity'><action class='read' method='add'><list>"
              "<object><conversation>c</conversation><msgid>1</msgid></object>"
              "<object><conversation>c</conversation><msgid>2</msgid></object></list></action></message>");
    IMRoomReadGrpMsgData r;
    ASSERT_TRUE(r.ParseStanza(stanza.get()));
    EXPECT_EQ(r.room, "r@conference." + d);
    // Both objects name conversation c, so the later msgid 2 replaces 1 and one entry remains.
    EXPECT_EQ(r.readMap, (std::map<std::string, std::string>{{"c", "2"}}));
    // An ack from the bare domain carries no action and must be refused, so that it is not taken
    // for an empty report.
    auto ack = parse("<message id='1' to='me' from='" + d + "' type='ack'/>");
    IMRoomReadGrpMsgData acked;
    EXPECT_FALSE(acked.ParseStanza(ack.get()));
}

TEST_F(IMStateRecordsTest, readListRequestAndAnswer)
{
    IMGrpReadList r;
    r.id = "L1";
    r.room = "r@conference." + d;
    EXPECT_EQ(wire(r), "<iq " + own + " id=\"L1\" to=\"r@conference." + d +
                           "\" type=\"get\"><action class=\"read\" method=\"list\"/></iq>");
    auto answer = parse("<iq id='L1' to='me' from='r@conference." + d +
                        "' type='result'><action><list><object><conversation>x</conversation><msgid>9</msgid>"
                        "</object></list></action></iq>");
    // The record that built the request also reads its answer.
    ASSERT_TRUE(r.ParseStanza(answer.get()));
    EXPECT_EQ(r.readMap.at("x"), "9");
    auto error = parse("<iq id='L1' to='me' from='r' type='error'><error code='503' description='d'/></iq>");
    IMGrpReadList failed;
    // An error answer still parses as true; callers have to look at errorCode, here 503, to tell
    // it from an empty list.
    ASSERT_TRUE(failed.ParseStanza(error.get()));
    EXPECT_EQ(failed.errorCode, 503);
    EXPECT_TRUE(failed.readMap.empty());
}

TEST_F(IMStateRecordsTest, recallRoundTripAndMissingTimestamp)
{
    IMPeerCallbackData r;
    r.to = "r@conference." + d;
    r.roomKind = "groupchat";
    r.messageId = "M1";
    // Larger than 32 bits can hold, so a narrowed timestamp would fail both the text check and the
    // round trip.
    r.timestamp = 1700000000999ULL;
    r.sender = "10086@" + d;
    // The ampersand has to be escaped on writing and restored once on reading.
    r.senderName = "Me & you";
    auto stanza = r.BuildStanza();
    EXPECT_STREQ(stanza->GetType(), "require");
    EXPECT_EQ(stanza->GetChildByPath("action/timestamp")->GetText(), "1700000000999");
    IMPeerCallbackData read;
    ASSERT_TRUE(roundTrip(r, read));
    EXPECT_EQ(read.roomKind, "groupchat");
    EXPECT_EQ(read.messageId, "M1");
    EXPECT_EQ(read.timestamp, r.timestamp);
    EXPECT_EQ(read.senderName, "Me & you");
    auto bare = parse(
        "<message id='1' to='a' from='b' type='require'><action><messageid>z</messageid></action></message>");
    IMPeerCallbackData partial;
    // A recall without a timestamp is accepted and reads as 0, so 0 means that none was given.
    ASSERT_TRUE(partial.ParseStanza(bare.get()));
    EXPECT_EQ(partial.timestamp, 0u);
    auto noAction = parse("<message id='1' to='a' from='b' type='require'/>");
    IMPeerCallbackData empty;
    // Even without an action the stanza is accepted: a true result does not promise a message id.
    EXPECT_TRUE(empty.ParseStanza(noAction.get()));
}

struct NotifyCase {
    const char* label;
    // Raw XML placed after the body; empty leaves the element out.
    std::string application;
    int subType;
};

class IMStateRecordsNotifyTest : public StanzaTestKit, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(IMStateRecordsNotifyTest, subTypeFollowsTheDomain)
{
    // The sender is cms in every case, so a sub-type of 1 can only come from the domain inside the
    // application element.
    auto stanza = parse("<message id='1' to='a' from='cms." + d + "' type='custom'><body>{\"k\":1}</body>" +
                        GetParam().application + "</message>");
    IMDataNotify r;
    ASSERT_TRUE(r.ParseStanza(stanza.get()));
    EXPECT_EQ(r.subType, GetParam().subType);
    EXPECT_EQ(r.body, "{\"k\":1}");
}

// Among these cases litework alone gives 1; another domain or no application at all falls back to
// 0. The label becomes part of the test name, so it must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Domains, IMStateRecordsNotifyTest,
    ::testing::Values(NotifyCase{"cms",
                                 "<application><type>t</type><domain>cms." + d +
                                     "</domain><version>1</version></application>",
                                 0},
                      NotifyCase{"litework", "<application><domain>litework." + d + "</domain></application>",
                                 1},
                      NotifyCase{"other", "<application><domain>other." + d + "</domain></application>", 0},
                      NotifyCase{"none", "", 0}),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_state_records_test
