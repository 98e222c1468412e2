/*
 * Checks the messages that two clients exchange to set up a direct file transfer: an ask that
 * offers a file with its network endpoints, and an answer that refers to it. Both are compared as
 * exact XML and then read back through a round trip. Sparse stanzas show which defaults remain
 * when parts are absent. The factory suite shows which incoming actions yield a record.
 */
#include "core/im/IMP2PRecords.h"

#include "StanzaTestKit.h"
#include "core/im/IMDomain.h"

#include <gtest/gtest.h>

#include <memory>

namespace imp2_p_records_test {

namespace {

class IMP2PRecordsTest : public StanzaTestKit {};

const std::string d = IMDomain::Service();
const std::string own = std::string("from=\"10086@") + d + "\"";

TEST_F(IMP2PRecordsTest, askWireAndRoundTrip)
{
    IMP2PFTAskData ask;
    ask.id = "A";
    // The recipient includes a resource, so the ask goes to one particular login of the user.
    ask.to = "5@" + d + "/pc_1";
    ask.transId = "T";
    ask.fileId = "F";
    // The name is written as an attribute, where the ampersand becomes "&amp;".
    ask.fileName = "big & old.iso";
    ask.size = 5000000000LL;
    // Address and port pairs in the order wan, lan, turn, as the channel element shows: 100 lands
    // on wan, 200 on lan and 300 on turn.
    ask.channel = Orvan::stP2PChannel{"1.2.3.4", 100, "10.0.0.2", 200, "5.6.7.8", 300};
    EXPECT_EQ(wire(ask),
              "<message " + own + " id=\"A\" to=\"5@" + d +
                  "/pc_1\" type=\"p2p\"><action class=\"p2ptunnel\" method=\"ask\"><trans_id>T</trans_id>"
                  "<file_id>F</file_id><file expires=\"-1\" is_folder=\"0\" name=\"big &amp; old.iso\" "
                  "size=\"5000000000\"/><channel><wan ip=\"1.2.3.4\" port=\"100\"/><lan ip=\"10.0.0.2\" "
                  "port=\"200\"/><turn ip=\"5.6.7.8\" port=\"300\"/></channel></action></message>");
    IMP2PFTAskData read;
    ASSERT_TRUE(roundTrip(ask, read));
    // The peer is taken from the sender of the stanza, which in a round trip is the own jid.
    EXPECT_EQ(read.peerJid, kOwnJid);
    EXPECT_EQ(read.fileName, ask.fileName);
    EXPECT_EQ(read.size, 5000000000LL);
    EXPECT_EQ(read.expires, -1);
    EXPECT_EQ(read.channel.turnPort, 300);
    EXPECT_EQ(read.channel.lanIp, "10.0.0.2");
    // Building again must not replace an id that is already set, or the other side's answer could
    // no longer be matched to the ask.
    std::string first = ask.id;
    ask.BuildStanza();
    EXPECT_EQ(ask.id, first);
}

TEST_F(IMP2PRecordsTest, askWithoutWanOrFileKeepsDefaults)
{
    // There is no wan element, no file element, and the turn port is not a number. Each gap leaves
    // a default: empty text, port 0, size 0 and expiry -1.
    auto stanza =
        parse("<message id='1' to='a' from='b' type='p2p'><action class='p2ptunnel' method='ask'>"
              "<channel><lan ip='10.0.0.1' port='1'/><turn ip='t' port='x'/></channel></action></message>");
    IMP2PFTAskData r;
    ASSERT_TRUE(r.ParseStanza(stanza.get()));
    EXPECT_EQ(r.channel.wanIp, "");
    EXPECT_EQ(r.channel.wanPort, 0);
    EXPECT_EQ(r.channel.lanIp, "10.0.0.1");
    EXPECT_EQ(r.channel.turnPort, 0);
    EXPECT_EQ(r.size, 0);
    EXPECT_EQ(r.expires, -1);
    auto bare = parse("<message id='1' to='a' from='b' type='p2p'/>");
    IMP2PFTAskData noAction;
    ASSERT_TRUE(noAction.ParseStanza(bare.get()));
    // The sender is recorded even when the stanza has no action at all.
    EXPECT_EQ(noAction.peerJid, "b");
}

TEST_F(IMP2PRecordsTest, answerCarriesItsFlagsAsActionAttributes)
{
    IMP2PFTAnswerData answer;
    answer.id = "N";
    answer.to = "5@" + d;
    // Error type and accept flag travel as attributes of the action, while the ids are child
    // elements. Accept was not set and is written as 0.
    answer.errorType = -100;
    answer.transId = "T";
    answer.messageId = "A";
    answer.sendRecv = "1";
    EXPECT_EQ(wire(answer),
              "<message " + own + " id=\"N\" to=\"5@" + d +
                  "\" type=\"p2p\"><action accept=\"0\" class=\"p2ptunnel\" error_type=\"-100\" "
                  "method=\"answer\"><trans_id>T</trans_id><msgid>A</msgid><sendrecv>1</sendrecv>"
                  "</action></message>");
    IMP2PFTAnswerData read;
    ASSERT_TRUE(roundTrip(answer, read));
    EXPECT_EQ(read.errorType, -100);
    EXPECT_EQ(read.accept, 0);
    EXPECT_EQ(read.messageId, "A");
    EXPECT_EQ(read.sendRecv, "1");
    // Unlike the ask, the answer does not fill in the peer from the sender.
    EXPECT_EQ(read.peerJid, "");
}

struct FactoryCase {
    const char* label;
    std::string action;
    int subType; // -1: none
};

class IMP2PRecordsFactoryTest : public StanzaTestKit, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(IMP2PRecordsFactoryTest, recognisesAskAndAnswerOnly)
{
    // The factory decides by the class and method of the action. An expected subtype of -1 means
    // that it must return no record, as for the right class with the method "done".
    auto stanza = parse("<message type='p2p'>" + GetParam().action + "</message>");
    expectRecord(CreateP2PDataFromMessage(stanza.get()), 19000, GetParam().subType);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, IMP2PRecordsFactoryTest,
    ::testing::Values(FactoryCase{"ask", "<action class='p2ptunnel' method='ask'/>", 0},
                      FactoryCase{"answer", "<action class='p2ptunnel' method='answer'/>", 1},
                      FactoryCase{"done", "<action class='p2ptunnel' method='done'/>", -1},
                      FactoryCase{"otherClass", "<action class='tunnel' method='ask'/>", -1},
                      FactoryCase{"noMethod", "<action class='p2ptunnel'/>", -1},
                      FactoryCase{"none", "", -1}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace imp2_p_records_test
