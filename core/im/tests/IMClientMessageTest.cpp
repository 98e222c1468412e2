#include "IMClientFixture.h"

#include "core/im/IMMsgRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace imclienttest;

class IMClientMessageTest : public IMClientFixture {};

TEST_F(IMClientMessageTest, acknowledgedMessageComesBackAsAck)
{
    login();
    auto* text = new IMTextMsgData;
    text->to = "5@" + d;
    text->type = "chat";
    text->body = "hi";
    client->Send(&handler, text, 15000);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(15000, 1), &seen));
    EXPECT_EQ(seen.type, "ack");
    EXPECT_EQ(seen.errorCode, 0);
    auto sent = server->receivedNamed("message");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("body")->text, "hi");
}

TEST_F(IMClientMessageTest, receivedMessageGoesToBothTablesAndIsAcknowledgedToTheStore)
{
    login();
    server->inject("<message id='IN1' to='10086@" + d + "' from='5@" + d +
                   "/pc_x' type='chat' mime='text/plain'><body>hello</body></message>");
    ASSERT_TRUE(eventually([] { return Recorder::all().size() >= 2; }));
    auto seen = Recorder::all();
    EXPECT_EQ(seen[0].table, "primary");
    EXPECT_EQ(seen[1].table, "second");
    EXPECT_EQ(seen[0].body, "hello");
    ASSERT_TRUE(eventually([this] {
        for (const XmlElement& e : server->receivedNamed("message"))
            if (e.attr("type") == "ack" && e.attr("id") == "IN1")
                return e.attr("to") == "store." + d && e.attr("ask") == "false";
        return false;
    }));
}

TEST_F(IMClientMessageTest, pushFromAUserCannotChangeTheRoster)
{
    login();
    std::string action = "<action class='roster' method='add'><sender>9@" + d + "</sender></action>";
    server->inject("<message id='P1' to='10086@" + d + "' from='9@" + d + "/pc' type='request'>" + action +
                   "</message>");
    server->inject("<message id='P2' to='10086@" + d + "' from='profile." + d + "' type='request'>" + action +
                   "</message>");
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(11000, 5), &seen));
    EXPECT_EQ(seen.id, "P2");
    EXPECT_EQ(Recorder::all().size(), 1u);
}

TEST_F(IMClientMessageTest, passwordErrorWithoutRequestLogsOut)
{
    login();
    server->inject("<message id='X' to='10086@" + d +
                   "' type='error'><error code='402' description='changed'/>"
                   "</message>");
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == 402; }, &seen));
    EXPECT_EQ(seen.errorText, "changed");
    EXPECT_FALSE(client->IsAutoReconnect());
}

} // namespace
