/*
 * Drives chat tunnels from end to end. ChatServiceHandler::open connects over TLS to a
 * FakeChatServer, and events travel through the handler set in the ModuleImpl singleton to a
 * ChatEventRecorder, on a thread other than the test's. The tests cover registration and replies,
 * failed connects, forged certificates, framing, malformed streams, reply notices that start pulls
 * from a work server, and silence timeouts, which run on a fake clock. Clean-up has a fixed order:
 * stop the tunnel, await its closing, let go of it, stop the server, and only then reset the
 * module.
 */
#include "sdk/litework/chat/chat_service_handler.h"

#include "networking/connection/connection_timing.h"
#include "networking/tls_settings/tls_settings.h"
#include "sdk/litework/chat/ichat_client_reply_message.h"
#include "sdk/litework/chat/ichat_server_message.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"
#include "sdk/litework/tests/ChatEventRecorder.h"
#include "testing/HostileInput.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace chat_tunnel_test {
namespace {

using ov::litework::ChatServiceHandler;
using ov::litework::IChatTunnel;
using ovtest::ChatEvent;
using ovtest::ChatEventRecorder;
using ovtest::FakeChatServer;
using ovtest::TestCa;

namespace {

// The connections' clock, moved by the tests; each read is counted, so a
// test can tell that a timer tick has run.
std::atomic<int64_t> g_now{1700000000};
std::atomic<int> g_clockReads{0};
// A plain function over globals, because ConnectionTiming takes its address. The connections'
// timer calls it while the test moves the clock, hence the atomics.
int64_t fakeNow()
{
    ++g_clockReads;
    return g_now.load();
}

// Holds one server and one recorder per test. A tunnel runs on a thread of its own, so besides
// resetting the shared module the fixture checks that this thread has ended.
class ChatTunnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings{true, ca.caCertPath()});
        module()->set_event_handler(&recorder);
        module()->set_passport(31, "secret-token", 1800000000);
        module()->set_username("Tester");
    }
    void TearDown() override
    {
        // Without any tunnel event the recorder has no tunnel and there is nothing to stop.
        if (IChatTunnel* tunnel = recorder.tunnel())
            tunnel->stop();
        // Once a tunnel has been up, its closing must be reported as well. It is awaited before
        // the tunnel is dropped, because events still refer to it.
        if (recorder.count(ChatServiceHandler::kUp) > 0) {
            EXPECT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
        }
        recorder.dropTunnel();
        if (server)
            server->stop();
        // The server is stopped first, so that threads it started for connections do not count as
        // left over from the tunnel.
        EXPECT_TRUE(ovtest::threadsStartedSinceAreGone(baseline)) << "the tunnel's thread is left";
        // Cleared only after the tunnel's thread is gone, since that thread reports its events to
        // the recorder.
        module()->set_event_handler(nullptr);
        module()->set_passport(0, "", 0);
        module()->set_username("");
        kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
        // Takes back the fake clock and short tick that the silence tests set; the setting is
        // shared by all connections of the process.
        kqwf::ConnectionTiming::set(std::chrono::milliseconds(0), nullptr);
    }

    static ov::litework::ModuleImpl* module() { return ov::litework::ModuleImpl::instance(); }

    void startServer(const TestCa::ServerCert& cert)
    {
        server = std::make_unique<FakeChatServer>(FakeChatServer::Tls{cert.certPath, cert.keyPath});
        // Taken anew once the server is there, so that threads started with it belong to the
        // baseline.
        baseline = ovtest::threadBaseline();
    }
    void open(int64_t workid = 42, int kind = 1, const std::string& tunnelId = "T-1")
    {
        ChatServiceHandler::open("127.0.0.1", server->port(), workid, kind, tunnelId);
    }
    // Up and registered.
    IChatTunnel* openRegistered(int64_t workid = 42, int kind = 1)
    {
        // Waits for the event and for the first frame, the registration. Afterwards the server's
        // frame count starts from 1, which the tests rely on when they wait for frame 2.
        open(workid, kind);
        EXPECT_TRUE(recorder.waitFor(ChatServiceHandler::kUp));
        EXPECT_TRUE(server->waitForFrames(1));
        return recorder.tunnel();
    }
    std::string styled(const Json::Value& value) { return Json::StyledWriter().write(value); }

    TestCa ca;
    ChatEventRecorder recorder;
    std::unique_ptr<FakeChatServer> server;
    // This first value serves tests that never start a server, such as the refused connect.
    std::set<long> baseline = ovtest::threadBaseline();
};

Json::Value message(const char* action, int n)
{
    Json::Value value(Json::objectValue);
    value["action"] = action;
    value["n"] = n;
    return value;
}

} // namespace

TEST_F(ChatTunnelTest, registersOnceUpThenSendsRepliesUntilStopped)
{
    startServer(ca.server());
    IChatTunnel* tunnel = openRegistered(42, 1);
    ASSERT_NE(tunnel, nullptr);
    EXPECT_STREQ(tunnel->tunnel_id(), "T-1");
    EXPECT_EQ(tunnel->workid(), 42);
    EXPECT_EQ(tunnel->reserved(), -1);
    EXPECT_EQ(tunnel->timeout(), 300);

    const FakeChatServer::Frame registration = server->frames().at(0);
    // Compared as a whole value, so a member too many would fail the test just like a missing one.
    Json::Value expected;
    expected["action"] = "chat.register";
    expected["passport"]["uid"] = 31;
    expected["passport"]["token"] = "secret-token";
    expected["passport"]["expires"] = 1800000000;
    expected["rawdata"]["username"] = "Tester";
    expected["rawdata"]["platform"] = 0;
    expected["rawdata"]["workid"] = 42;
    EXPECT_EQ(registration.value, expected);

    // The tunnel hands out its own message object, so it is cleared before it is filled.
    ov::litework::IChatClientReplyMessage* reply = tunnel->reply_message();
    reply->clear();
    reply->set_content("{\"text\":\"hello\"}");
    reply->set_reply_to(7, "Bob");
    EXPECT_EQ(tunnel->send_reply(reply), 0);
    ASSERT_TRUE(server->waitForFrames(2));
    const Json::Value sent = server->frames().at(1).value;
    EXPECT_EQ(sent["action"], "work.reply");
    // The work id was never set on the reply; it comes from the tunnel. The content is the first
    // unique attribute and the person replied to the second.
    EXPECT_EQ(sent["rawdata"]["workid"], 42);
    EXPECT_EQ(sent["rawdata"]["attributes"]["unique"][0]["strval"], "{\"text\":\"hello\"}");
    EXPECT_EQ(sent["rawdata"]["attributes"]["unique"][1]["slaveid"], 7);

    // The value read back can differ from the one set: 2 becomes 4. The 300 is put back at once,
    // so that the short timeout cannot close the tunnel during the rest of the test.
    EXPECT_EQ(tunnel->set_timeout(2), 0);
    EXPECT_EQ(tunnel->timeout(), 4);
    EXPECT_EQ(tunnel->set_timeout(300), 0);

    tunnel->stop();
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    EXPECT_EQ(recorder.codes(), (std::vector<int>{15000, 15003}));
    for (const ChatEvent& e : recorder.events()) {
        EXPECT_EQ(e.workid, 42);
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.tunnelId, "T-1");
        // The closing event too still carries the tunnel itself, not null.
        EXPECT_EQ(e.tunnel, tunnel);
        EXPECT_NE(e.thread, std::this_thread::get_id());
    }
    // The recorder still holds the tunnel, so it can be called after closing. Sending and setting
    // the timeout then answer -1, and the timeout reads 0.
    EXPECT_EQ(tunnel->send_reply(reply), -1);
    EXPECT_EQ(tunnel->timeout(), 0);
    EXPECT_EQ(tunnel->set_timeout(300), -1);
    EXPECT_EQ(tunnel->reserved(), -1);
    tunnel->stop(); // only logs
    EXPECT_TRUE(server->waitForPeerClose());
    // Registration and one reply: the refused send left nothing on the wire.
    EXPECT_EQ(server->frames().size(), 2u);
}

// The work-item core files the tunnel when it is up, and a reply may go out
// through it at once: the server must already have the registration.
TEST_F(ChatTunnelTest, aReplySentTheMomentTheTunnelIsUpReachesTheServerAfterTheRegistration)
{
    startServer(ca.server());
    // Set before open, because the event can arrive on the tunnel's thread at any moment after it.
    // The reply is sent from inside the event, the earliest point at which a handler has the
    // tunnel.
    recorder.onEvent = [](const ChatEvent& e) {
        if (e.code != ChatServiceHandler::kUp)
            return;
        ov::litework::IChatClientReplyMessage* reply = e.tunnel->reply_message();
        reply->clear();
        reply->set_content("{\"text\":\"first\"}");
        EXPECT_EQ(e.tunnel->send_reply(reply), 0);
    };
    open();
    ASSERT_TRUE(server->waitForFrames(2));
    // The order is the point: the registration must be queued before the tunnel is reported as up,
    // or the reply could overtake it.
    EXPECT_EQ(server->frames().at(0).value["action"], "chat.register");
    EXPECT_EQ(server->frames().at(1).value["action"], "work.reply");
}

TEST_F(ChatTunnelTest, handlerAndTunnelAreDestroyedOnceClosedAndReleased)
{
    startServer(ca.server());
    // Starts before the tunnel exists and is read after its threads have ended, so the lines
    // printed by both destructors fall in between.
    ovtest::StdoutCapture out;
    IChatTunnel* tunnel = openRegistered();
    ASSERT_NE(tunnel, nullptr);
    tunnel->stop();
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    // Lets go of the recorder's hold on the tunnel; without this the destructor's line would not
    // appear.
    recorder.dropTunnel();
    server->stop();
    // The clean-up thread ends right after it dropped the handler.
    ASSERT_TRUE(ovtest::threadsStartedSinceAreGone(baseline));
    const std::string text = out.take();
    EXPECT_NE(text.find("~CChatTunnel()"), std::string::npos);
    EXPECT_NE(text.find("~ChatServiceHandler()"), std::string::npos);
    EXPECT_NE(text.find(" seconds"), std::string::npos);
}

TEST_F(ChatTunnelTest, serverClosingAtOnceGivesUpBrokenThenClosedOnOneThread)
{
    startServer(ca.server());
    // Set before open, so that the first connection already meets it.
    server->setCloseAfterHandshake(true);
    open();
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    const std::vector<ChatEvent> events = recorder.events();
    const std::vector<int> codes = recorder.codes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), 15000);
    EXPECT_EQ(codes.back(), 15003);
    // Looks at everything between the first and the last code. At least three codes are required
    // above, so one 15002 or more is checked.
    for (size_t i = 1; i + 1 < codes.size(); ++i)
        EXPECT_EQ(codes[i], 15002) << i;
    EXPECT_LE(codes.size(), 4u) << "at most a read and a send failure";
    for (const ChatEvent& e : events)
        EXPECT_EQ(e.thread, events.front().thread);
}

TEST_F(ChatTunnelTest, refusedConnectGivesConnectFailedThenClosed)
{
    // No server is started here: the port has no listener, so the connect itself is refused.
    const int port = ovtest::unusedLoopbackPort();
    ChatServiceHandler::open("127.0.0.1", port, 5, -1, "");
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    const std::vector<ChatEvent> events = recorder.events();
    EXPECT_EQ(recorder.codes(), (std::vector<int>{15001, 15003}));
    ASSERT_EQ(events.size(), 2u);
    // A failed connect already has a tunnel object to report, although it never came up.
    EXPECT_NE(events[0].tunnel, nullptr);
    EXPECT_EQ(events[0].kind, -1);
    EXPECT_EQ(events[0].tunnelId.size(), 32u) << "a random id when none was given";
    EXPECT_EQ(events[0].tunnelId, events[1].tunnelId);
}

class ChatTunnelForgeryTest : public ChatTunnelTest, public ::testing::WithParamInterface<TestCa::Kind> {};

TEST_P(ChatTunnelForgeryTest, serverWithAForgedCertificateNeverSeesThePassport)
{
    startServer(ca.issue(GetParam()));
    open();
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    // Neither 15000 nor 15001 is reported: the tunnel never counts as up, and a failed certificate
    // check is not a failed connect. The passport travels in the registration, so no frame at the
    // server means it was not sent.
    EXPECT_EQ(recorder.codes(), (std::vector<int>{15003}));
    EXPECT_TRUE(server->frames().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChatTunnelForgeryTest,
                         ::testing::Values(TestCa::Kind::WrongHost, TestCa::Kind::SelfSigned,
                                           TestCa::Kind::Expired),
                         [](const ::testing::TestParamInfo<TestCa::Kind>& info) {
                             // GoogleTest wants distinct names made of letters and digits. A
                             // fourth kind added to the list would also end up as Expired and
                             // needs a case of its own.
                             switch (info.param) {
                             case TestCa::Kind::WrongHost:
                                 return "WrongHost";
                             case TestCa::Kind::SelfSigned:
                                 return "SelfSigned";
                             default:
                                 return "Expired";
                             }
                         });

TEST_F(ChatTunnelTest, serverMessagesReachTheHandlerAsStyledTextInOneReusedObject)
{
    startServer(ca.server());
    openRegistered();
    Json::Value noAction(Json::objectValue);
    noAction["n"] = 3;
    // A message without an action and a bare array are handed on as well; the tunnel leaves it to
    // the handler to make sense of them.
    const std::vector<Json::Value> sent = {message("room.online", 1), message("room.online", 2), noAction,
                                           Json::Value(Json::arrayValue)};
    for (size_t i = 0; i < sent.size(); ++i) {
        // The second message goes out compressed and must look the same to the handler as the
        // plain ones.
        ASSERT_TRUE(server->send(sent[i], i == 1));
        ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kServerMessage, i + 1));
    }
    std::vector<ChatEvent> notices;
    for (const ChatEvent& e : recorder.events())
        if (e.code == ChatServiceHandler::kServerMessage)
            notices.push_back(e);
    ASSERT_EQ(notices.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(notices[i].text, styled(sent[i])) << i;
        // As the object is used again for the next message, a handler has to copy what it wants to
        // keep before it returns; the recorder compares here with the text it noted at each event.
        EXPECT_EQ(notices[i].message, notices[0].message) << "one message object, reused";
        EXPECT_EQ(notices[i].tunnel, recorder.tunnel());
    }
}

TEST_F(ChatTunnelTest, framesAreDispatchedWholeWhateverTheReadsThatBringThem)
{
    startServer(ca.server());
    openRegistered();
    const std::string first = FakeChatServer::frame("{\"action\":\"a\",\"n\":1}\n", false);
    const std::string second = FakeChatServer::frame("{\"action\":\"a\",\"n\":2}\n", true);
    Json::Value big = message("a", 3);
    big["pad"] = std::string(200000, 'p'); // many reads, the buffer grows
    const std::string third = FakeChatServer::frame(Json::FastWriter().write(big), false);
    const std::string fourth = FakeChatServer::frame("{\"action\":\"a\",\"n\":4}\n", false);

    // Two frames arrive together, the third is cut inside its header after 5 bytes, and its
    // remainder brings along the header and 3 body bytes of the fourth. The last piece completes
    // the fourth.
    ASSERT_TRUE(server->sendRaw(first + second));
    ASSERT_TRUE(server->sendRaw(third.substr(0, 5)));
    ASSERT_TRUE(server->sendRaw(third.substr(5) + fourth.substr(0, 11)));
    ASSERT_TRUE(server->sendRaw(fourth.substr(11)));
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kServerMessage, 4));
    std::vector<int> numbers;
    for (const ChatEvent& e : recorder.events()) {
        if (e.code != ChatServiceHandler::kServerMessage)
            continue;
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(e.text, value));
        numbers.push_back(value["n"].asInt());
        if (numbers.back() == 3) {
            EXPECT_EQ(value["pad"].asString().size(), 200000u);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

// A frame of the largest size arrives whole through reads of 64 KiB; a zipped
// frame that inflates past the frame cap closes the tunnel instead.
TEST_F(ChatTunnelTest, frameAtTheCapArrivesWholeAndAZipPastItCloses)
{
    startServer(ca.server());
    openRegistered();
    Json::Value big = message("a", 1);
    big["pad"] = "";
    // The length with an empty pad. Header, bare text and pad together then come to exactly
    // kReceiveLimit, which the assertion on full.size() confirms.
    const size_t bare = Json::FastWriter().write(big).size();
    big["pad"] = std::string(ChatServiceHandler::kReceiveLimit - 8 - bare, 'p');
    const std::string full = FakeChatServer::frame(Json::FastWriter().write(big), false);
    ASSERT_EQ(full.size(), ChatServiceHandler::kReceiveLimit);
    for (size_t at = 0; at < full.size(); at += 64 * 1024)
        ASSERT_TRUE(server->sendRaw(full.substr(at, 64 * 1024)));
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kServerMessage));
    Json::Value received;
    ASSERT_TRUE(Json::Reader().parse(recorder.events().back().text, received));
    EXPECT_EQ(received["pad"].asString().size(), big["pad"].asString().size());

    // Only the unpacked text exceeds the cap. The compressed frame is far smaller, so its length
    // field passes and the limit has to act while unpacking.
    const std::string bomb = ovtest::jsonOfManyValues(ChatServiceHandler::kReceiveLimit + 2);
    ASSERT_TRUE(server->sendRaw(FakeChatServer::frame(bomb, true)));
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    // Still the one message from before: nothing of the zipped frame was handed on.
    EXPECT_EQ(recorder.count(ChatServiceHandler::kServerMessage), 1u);
}

namespace {

struct Malformed {
    const char* name;
    std::string bytes;
};

// Lets GoogleTest print the case's name instead of the bytes of the object.
void PrintTo(const Malformed& m, std::ostream* os)
{
    *os << m.name;
}

// Big-endian length, then the zip flag as the sixth byte and zeros elsewhere. The length is not
// checked against a body, so the cases below can state wrong ones.
std::string header(uint32_t length, uint8_t zip = 0)
{
    return {char(length >> 24), char(length >> 16), char(length >> 8), char(length), 0, char(zip), 0, 0};
}

} // namespace

class ChatTunnelMalformedTest : public ChatTunnelTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(ChatTunnelMalformedTest, malformedStreamClosesTheTunnelAndHandsNothingOn)
{
    startServer(ca.server());
    openRegistered();
    const std::string good = FakeChatServer::frame("{\"action\":\"a\",\"n\":1}\n", false);
    // Sent in one piece so that both frames can be read together: the bad one then also holds back
    // the good one, and no message is reported. Read on its own, the good frame would have been
    // handed on.
    ASSERT_TRUE(server->sendRaw(good + GetParam().bytes));
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    EXPECT_EQ(recorder.count(ChatServiceHandler::kServerMessage), 0u);
    EXPECT_TRUE(server->waitForPeerClose());
}

// The two cases with an excessive length never send the body they claim, so the tunnel must give
// up on the header alone; if it waited for the rest, the closing event would not come. The lengths
// 8 + 2 and 8 + 5 are correct and leave the body as the only fault.
INSTANTIATE_TEST_SUITE_P(
    Streams, ChatTunnelMalformedTest,
    ::testing::Values(Malformed{"LengthBelowHeader", header(7) + "{}"},
                      Malformed{"LengthOverTheLimit",
                                header(ChatServiceHandler::kReceiveLimit + 1) + "{\"a\":"},
                      Malformed{"LengthOverOneGiB", header(0x40000001u)},
                      Malformed{"ZipFlagOnPlainBody", header(8 + 2, 1) + "{}"},
                      Malformed{"BodyNoJson", header(8 + 5) + "{\"a\":"}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(ChatTunnelTest, replyNoticesPullTheNamedWorksRepliesAndRaiseNoChatEvent)
{
    ovtest::TempDir dir;
    module()->open_db(dir.file("lw.db3").c_str());
    ovtest::FakeWorkServer work(ca.server());
    work.setReply("reply.pull", R"({"result":{"code":0},"rawdata":{}})");
    module()->set_server("127.0.0.1", work.port());
    ov::litework::litework_pool(); // the pulls' thread stays: started before the count
    startServer(ca.server());
    openRegistered();

    // Both notices carry the work id at the top level and not in rawdata. Each one should lead to
    // a pull for that id and stay hidden from the chat handler.
    Json::Value notice = message("work.new_reply_notify", 0);
    notice["workid"] = 42;
    ASSERT_TRUE(server->send(notice));
    Json::Value chatReply = message("work.chat_reply", 0);
    chatReply["workid"] = 77;
    ASSERT_TRUE(server->send(chatReply, true));
    // Shows that the action is compared in full and not by its beginning. Being the last one sent,
    // it also tells the test, once it arrives, that the two notices before it have been handled.
    ASSERT_TRUE(server->send(message("work.chat_reply_x", 9)));
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kServerMessage));
    ASSERT_TRUE(work.waitForRequests(2, 10000));
    module()->wait_idle();

    EXPECT_EQ(recorder.count(ChatServiceHandler::kServerMessage), 1u);
    EXPECT_NE(recorder.events().back().text.find("work.chat_reply_x"), std::string::npos);
    EXPECT_EQ(recorder.responses(), 2u) << "each pull reaches on_response";
    std::vector<std::pair<int64_t, int>> pulls;
    for (const ovtest::FakeWorkServer::Request& r : work.requests()) {
        Json::Value body;
        ASSERT_TRUE(Json::Reader().parse(r.body, body));
        EXPECT_EQ(r.action, "reply.pull");
        pulls.emplace_back(body["rawdata"]["workid"].asInt64(), body["rawdata"]["pull_type"].asInt());
    }
    // Sorted because the test does not depend on which of the two pulls reaches the server first.
    std::sort(pulls.begin(), pulls.end());
    EXPECT_EQ(pulls, (std::vector<std::pair<int64_t, int>>{{42, 0}, {77, 0}}));
    // The fixture does not reset the server address, so this test does it itself.
    module()->set_server("", 0);
}

namespace {

// Waits until the connections' timer has ticked at least twice more.
bool waitForTicks()
{
    // Two more reads are awaited, as the first could belong to a tick that began before the test
    // moved the clock.
    const int seen = g_clockReads.load();
    return ovtest::waitUntil([&] { return g_clockReads.load() >= seen + 2; });
}

// Counts the frames received so far and does not wait; a ping still on its way is missed, so
// callers send a marker behind it or poll.
size_t pings(const FakeChatServer& server)
{
    size_t n = 0;
    for (const FakeChatServer::Frame& f : server.frames())
        n += f.value["action"] == "chat.ping";
    return n;
}

} // namespace

TEST_F(ChatTunnelTest, taskRoomPingsAfterMoreThan280SilentSecondsOthersAreClosedAfter300)
{
    // Comes before the tunnel is opened, so that its connection runs on the fake clock from the
    // start, with a tick every 10 ms.
    kqwf::ConnectionTiming::set(std::chrono::milliseconds(10), &fakeNow);
    startServer(ca.server());
    // Kind 3 is the one that pings; the next test opens kind 1, which does not.
    IChatTunnel* task = openRegistered(1, 3);
    ASSERT_NE(task, nullptr);

    // Each step moves the clock past the last traffic and waits for ticks;
    // a reply sent afterwards arrives behind any ping the ticks queued.
    auto silenceThenMark = [&](int64_t seconds) {
        g_now += seconds;
        EXPECT_TRUE(waitForTicks());
        // Counted before the send: the reply may be in before the count is taken.
        const size_t before = server->frames().size();
        EXPECT_EQ(task->send_reply(task->reply_message()), 0);
        return server->waitForFrames(before + 1);
    };
    // Exactly 280 seconds are not yet more than 280. The reply that ends the step has arrived, and
    // a ping would have come before it, so the count of 0 is final. The reply is traffic itself
    // and starts the silence anew.
    ASSERT_TRUE(silenceThenMark(280));
    EXPECT_EQ(pings(*server), 0u);
    for (size_t round = 1; round <= 2; ++round) {
        g_now += 281;
        ASSERT_TRUE(ovtest::waitUntil([&] { return pings(*server) >= round; }))
            << "a ping each time the silence passes 280 seconds";
        // The tunnel marks its ping as traffic on its own ticks: the clock
        // moves on only after they ran, as it would on a real clock.
        EXPECT_TRUE(waitForTicks());
    }
    Json::Value ping;
    for (const FakeChatServer::Frame& f : server->frames())
        if (f.value["action"] == "chat.ping")
            ping = f.value;
    EXPECT_EQ(ping["rawdata"]["username"], "Tester");
    EXPECT_EQ(ping["passport"]["uid"], 31);
    // The clock has moved 280 + 2 * 281 = 842 seconds in all without a closing, because replies
    // and pings keep ending the silence before it passes 300.
    EXPECT_EQ(recorder.count(ChatServiceHandler::kClosed), 0u);
}

TEST_F(ChatTunnelTest, otherRoomsSendNoPingAndCloseAfter300SilentSeconds)
{
    kqwf::ConnectionTiming::set(std::chrono::milliseconds(10), &fakeNow);
    startServer(ca.server());
    IChatTunnel* tunnel = openRegistered(2, 1);
    ASSERT_NE(tunnel, nullptr);
    // 290 seconds would already bring a ping in a task room. Here the reply arrives with no ping
    // before it and starts the silence anew.
    g_now += 290;
    ASSERT_TRUE(waitForTicks());
    EXPECT_EQ(tunnel->send_reply(tunnel->reply_message()), 0);
    ASSERT_TRUE(server->waitForFrames(2));
    EXPECT_EQ(pings(*server), 0u);
    // Counted from that reply: at 300 the tunnel must still be open after the ticks, and one
    // second more, 301, closes it.
    g_now += 300;
    ASSERT_TRUE(waitForTicks());
    EXPECT_EQ(recorder.count(ChatServiceHandler::kClosed), 0u) << "300 seconds are not more than 300";
    g_now += 1;
    ASSERT_TRUE(recorder.waitFor(ChatServiceHandler::kClosed));
    EXPECT_EQ(pings(*server), 0u);
}

} // namespace
} // namespace chat_tunnel_test
