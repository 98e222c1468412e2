/*
 * Runs a client against a fake IM server and checks where messages end up: in the handlers, in the
 * log, or back at the server as an acknowledgement. A test logs in, injects raw stanzas or sends a
 * record, then waits on the Recorder, which keeps what the handlers saw together with the table
 * that saw it and the marks around each run of records. Results arrive asynchronously, so checks
 * wait for a positive event before they assert that something is absent. The parameterised suite
 * at the end applies this to stray, forged and malformed stanzas by injecting a known good message
 * behind each one.
 */
#include "IMClientFixture.h"

#include "core/im/IMMsgRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace im_client_message_test {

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
    // The answer comes back under the category and sub-type of the request, 15000 and 1 for a chat
    // text. The type "ack" tells it from a received message.
    ASSERT_TRUE(Recorder::waitFor(is(15000, 1), &seen));
    EXPECT_EQ(seen.type, "ack");
    EXPECT_EQ(seen.errorCode, 0);
    auto sent = server->receivedNamed("message");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("body")->text, "hi");
}

// The log line of a received text is masked in one pass, whatever the peer sends:
// a digest element longer than a read is masked to the end of that read.
TEST_F(IMClientMessageTest, longDigestElementFromAPeerIsMaskedInTheLog)
{
    login();
    const std::string secret(300000, 'q');
    server->inject("<message id='IN2' to='10086@" + d + "' from='5@" + d +
                   "/pc_x' type='chat' mime='text/plain'><digest>" + secret +
                   "</digest><body>after</body></message>");
    // The first record is taken to be the injected message, so this relies on login() leaving the
    // recording empty.
    ASSERT_TRUE(eventually([] { return !Recorder::all().empty(); }));
    EXPECT_EQ(Recorder::all()[0].body, "after");
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"<digest>***"}));
}

// Records queued one after another reach each handler inside one run: begun
// before the first, ended after the last, once per handler however many
// categories it is registered for.
TEST_F(IMClientMessageTest, queuedRecordsReachEachHandlerInsideARun)
{
    login();
    Recorder::clear();
    std::string burst;
    // Five messages go out in a single inject, so that their records can queue up behind one
    // another. The ids start with RUN, which is how the checks below pick them out.
    for (int i = 0; i < 5; ++i)
        burst += "<message id='RUN" + std::to_string(i) + "' to='10086@" + d + "' from='5@" + d +
                 "/pc' type='chat' mime='text/plain'><body>m</body></message>";
    server->inject(burst);
    // Both tables have seen the burst and its run has ended for both.
    const auto burstIndexes = [] {
        // Positions in the recording, not the records themselves, because a RunMark's seen is
        // compared with them as an index.
        std::vector<size_t> out;
        const std::vector<Seen> seen = Recorder::all();
        for (size_t k = 0; k < seen.size(); ++k)
            if (seen[k].id.rfind("RUN", 0) == 0)
                out.push_back(k);
        return out;
    };
    ASSERT_TRUE(eventually([&] {
        const std::vector<size_t> burstSeen = burstIndexes();
        // Five messages seen by two tables make ten records.
        if (burstSeen.size() < 10)
            return false;
        size_t ended = 0;
        // An end mark counts if it was made after the last burst record. With that record at index
        // 9, an end mark whose seen is 10 counts and one whose seen is 9 does not. Two are needed,
        // one for each table.
        for (const RunMark& m : Recorder::marks())
            ended += !m.begin && m.seen > burstSeen.back() ? 1 : 0;
        return ended >= 2;
    }));
    const std::vector<Seen> seen = Recorder::all();
    const std::vector<size_t> burstSeen = burstIndexes();
    ASSERT_EQ(burstSeen.size(), 10u);
    size_t runs[2] = {0, 0};
    for (const char* table : {"primary", "second"}) {
        SCOPED_TRACE(table);
        std::vector<std::pair<size_t, size_t>> spans; // records [first, end) of each run
        for (const RunMark& m : Recorder::marks()) {
            // The end of a run that began before the burst, with the login's reports.
            if (m.table != table || (spans.empty() && !m.begin))
                continue;
            // Begin and end must alternate within a table. SIZE_MAX marks a span that is still
            // open: a begin is right when there is no span yet or the last one is closed, an end
            // when the last one is open. Two begins in a row would compare true with false and
            // stop the test.
            ASSERT_EQ(m.begin, spans.empty() || spans.back().second != SIZE_MAX);
            if (m.begin)
                spans.emplace_back(m.seen, SIZE_MAX);
            else
                spans.back().second = m.seen;
        }
        std::set<size_t> burstRuns;
        for (size_t k : burstSeen) {
            if (seen[k].table != table)
                continue;
            bool inside = false;
            for (size_t run = 0; run < spans.size(); ++run) {
                // Spans are half open: a run from 2 to 7 holds records 2 to 6, and record 7
                // belongs to whatever follows.
                if (spans[run].first <= k && k < spans[run].second) {
                    inside = true;
                    burstRuns.insert(run);
                }
            }
            EXPECT_TRUE(inside) << "record " << k;
        }
        runs[std::string(table) == "primary" ? 0 : 1] = burstRuns.size();
    }
    // The burst may be split into several runs, depending on how fast it arrives, so no exact
    // number is expected. Both tables must still have had it in the same number of runs.
    EXPECT_GE(runs[0], 1u);
    EXPECT_EQ(runs[0], runs[1]);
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
    // The acknowledgement is sent separately from the handler calls and may reach the server
    // later, hence the second wait. It is addressed to the store and not to the sender, and asks
    // for no answer itself.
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
    // Both pushes carry the same roster action and differ in their sender. P1, from a user, goes
    // first, so once P2 from the profile service has been seen, P1 has had its turn and a total of
    // one record shows that it was dropped.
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
    // No request is pending under this id and the stanza names no sender. Code 402 is then
    // reported as a session event, category 10000, and clears the automatic reconnection. The
    // routing case E2 below sends the same code from a user and expects no effect.
    server->inject("<message id='X' to='10086@" + d +
                   "' type='error'><error code='402' description='changed'/>"
                   "</message>");
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == 402; }, &seen));
    EXPECT_EQ(seen.errorText, "changed");
    EXPECT_FALSE(client->IsAutoReconnect());
}

// A message injected after the login, seen once a later chat message has been
// handled: what reached the handlers, what was logged and acknowledged.
struct IncomingCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    int waitMs;          // a sent message "REQ" waits this long for its answer; 0: none is sent
    std::string message; // injected
    bool reaches;        // the request comes back to the handlers
    int errorCode;       // ... with this code and text
    std::string errorText;
    std::vector<std::string> logLine; // pieces of a line left in the log; empty: none looked for
    std::string ackedId;              // acknowledged to the store; empty: none looked for
};

class IMClientMessageRoutingTest : public IMClientFixture, public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(IMClientMessageRoutingTest, injectedMessageIsMatchedOrDropped)
{
    const IncomingCase& c = GetParam();
    login();
    // Without this the server's own acknowledgement could answer REQ before the injected message
    // does.
    server->setAckMessages(false);
    if (c.waitMs > 0) {
        auto* request = new IMTextMsgData;
        request->id = "REQ";
        request->to = "5@" + d;
        request->type = "chat";
        client->Send(&handler, request, c.waitMs);
    }
    server->inject(c.message);
    // Stanzas are handled in the order they arrive, so when ANCHOR has been seen the injected
    // message has been dealt with. That makes the absence checks below meaningful without a fixed
    // delay.
    server->inject("<message id='ANCHOR' to='10086@" + d + "' from='5@" + d +
                   "/pc' type='chat'><body>anchor</body></message>");
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.id == "ANCHOR"; }));
    if (c.reaches) {
        Seen seen;
        // This needs a wait of its own: where REQ ends by its time-out, as with the 300 ms case,
        // its result comes after ANCHOR.
        ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.id == "REQ"; }, &seen));
        EXPECT_EQ(seen.errorCode, c.errorCode);
        EXPECT_EQ(seen.errorText, c.errorText);
    }
    // ANCHOR may appear more than once, as each table can record it. Any other id is a message
    // that should have been dropped, and REQ counts as one unless the case expects it.
    for (const Seen& s : Recorder::all())
        EXPECT_TRUE(s.id == "ANCHOR" || (c.reaches && s.id == "REQ")) << s.id << " " << s.category;
    EXPECT_TRUE(client->IsAutoReconnect());
    if (!c.logLine.empty()) {
        EXPECT_TRUE(ovtest::logHasLine(logLines(), c.logLine));
    }
    if (!c.ackedId.empty()) {
        EXPECT_TRUE(eventually([this, &c] {
            for (const XmlElement& e : server->receivedNamed("message"))
                if (e.attr("type") == "ack" && e.attr("id") == c.ackedId)
                    return e.attr("to") == "store." + d;
            return false;
        }));
    }
}

// A plain error's code and description are passed on as they are. A standard condition is turned
// into a number, service-unavailable into 503 and forbidden into 403, with its text element
// preferred over the condition's name; with neither a usable code nor a condition the result is
// 500. An ack from a user must not end the request, which therefore runs into its 300 ms limit.
// BAD has no recipient, unlike ANCHOR, and like N1 it is acknowledged although no handler sees it.
INSTANTIATE_TEST_SUITE_P(
    Messages, IMClientMessageRoutingTest,
    ::testing::Values(
        IncomingCase{"errorAnswersItsRequest", 15000,
                     "<message id='REQ' from='" + d + "' to='10086@" + d +
                         "' type='error'><error code='403' description='forbidden'/></message>",
                     true, 403, "forbidden", {}, ""},
        IncomingCase{"standardErrorFailsItsRequestWithItsConditionsCode", 15000,
                     "<message id='REQ' from='5@" + d + "' to='10086@" + d +
                         "' type='error'><error type='cancel'><service-unavailable "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>",
                     true, 503, "service-unavailable", {}, ""},
        IncomingCase{"standardErrorKeepsItsText", 15000,
                     "<message id='REQ' from='5@" + d + "' to='10086@" + d +
                         "' type='error'><error type='auth'><forbidden "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/><text "
                         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'>blocked here</text></error></message>",
                     true, 403, "blocked here", {}, ""},
        IncomingCase{"errorWithoutCodeOrConditionStillFails", 15000,
                     "<message id='REQ' from='" + d + "' to='10086@" + d +
                         "' type='error'><error code='none' description='refused'/></message>",
                     true, 500, "refused", {}, ""},
        IncomingCase{"conflictErrorWithoutRequestIsIgnored", 0,
                     "<message id='E1' from='" + d +
                         "' type='error'><error code='421' description='conflict'/></message>",
                     false, 0, "", {}, ""},
        IncomingCase{"logoutErrorFromAUserIsIgnored", 0,
                     "<message id='E2' from='9@" + d +
                         "/pc' type='error'><error code='402' description='changed'/></message>",
                     false, 0, "", {"Push from an unexpected sender dropped", "id: E2"}, ""},
        IncomingCase{"ackFromAUserAcknowledgesNothing", 300,
                     "<message id='REQ' from='9@" + d + "/pc' type='ack'/>", true, -1,
                     "Wait for server response timeout.", {"Invalid type message: REQ"}, ""},
        IncomingCase{"ackWithoutRequestIsLogged", 0, "<message id='GONE' from='" + d + "' type='ack'/>",
                     false, 0, "", {"No query request matched, id: GONE"}, ""},
        IncomingCase{"messageThatDoesNotParseIsStillAcknowledged", 0,
                     "<message id='BAD' from='9@" + d + "/pc' type='chat'><body>x</body></message>", false, 0,
                     "", {"Parse message failed: BAD"}, "BAD"},
        IncomingCase{"categoryWithoutHandlerIsAcknowledgedAndDropped", 0,
                     "<message id='N1' to='10086@" + d + "' from='cms." + d +
                         "' type='custom'><body>{}</body></message>",
                     false, 0, "", {}, "N1"}),
    [](const ::testing::TestParamInfo<IncomingCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_client_message_test
