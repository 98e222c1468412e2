#include "core/im/IMClient.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMSysRecords.h"
#include "core/im/IMUserRecords.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ovtest::FakeImServer;
using ovtest::XmlElement;

const std::string d = IMDomain::Service();
const char kToken[] = "TOKEN-SECRET-42";

// What a handler saw of one record.
struct Seen {
    int category = 0;
    int subType = 0;
    int errorCode = 0;
    std::string errorText;
    std::string type;
    std::string id;
    uint64_t date = 0;
    bool timedOut = false;
    size_t rooms = 0;
    std::string body;
    std::string table;
};

class Recorder : public IMDataHandler {
public:
    explicit Recorder(std::string table) : m_table(std::move(table)) {}
    bool HandleIMData(IMData* data) override
    {
        Seen seen;
        seen.category = data->category;
        seen.subType = data->subType;
        seen.errorCode = data->errorCode;
        seen.errorText = data->errorText;
        seen.type = data->type;
        seen.id = data->id;
        seen.table = m_table;
        if (auto* auth = dynamic_cast<IMAuthData*>(data)) {
            seen.date = auth->date;
            seen.timedOut = auth->timedOut;
        }
        if (auto* conn = dynamic_cast<IMConnectData*>(data))
            seen.timedOut = conn->timedOut;
        if (auto* list = dynamic_cast<IMRoomListData*>(data))
            seen.rooms = list->rooms.size();
        if (auto* text = dynamic_cast<IMTextMsgData*>(data))
            seen.body = text->body;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.push_back(seen);
        if (s_hook)
            s_hook(seen);
        s_cond.notify_all();
        return true;
    }
    // Runs on the dispatch thread for every record.
    static void setHook(std::function<void(const Seen&)> hook)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_hook = std::move(hook);
    }

    static bool waitFor(const std::function<bool(const Seen&)>& match, Seen* out = nullptr, int ms = 8000)
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const Seen& s : s_seen) {
                if (match(s)) {
                    if (out)
                        *out = s;
                    return true;
                }
            }
            return false;
        });
    }
    static std::vector<Seen> all()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_seen;
    }
    static void clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.clear();
    }

private:
    std::string m_table;
    static std::mutex s_mutex;
    static std::condition_variable s_cond;
    static std::vector<Seen> s_seen;
    static std::function<void(const Seen&)> s_hook;
};

std::mutex Recorder::s_mutex;
std::condition_variable Recorder::s_cond;
std::vector<Seen> Recorder::s_seen;
std::function<void(const Seen&)> Recorder::s_hook;

std::function<bool(const Seen&)> is(int category, int subType)
{
    return [=](const Seen& s) { return s.category == category && s.subType == subType; };
}

bool eventually(const std::function<bool()>& done, int ms = 8000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::atomic<bool> g_network{true};

class IMClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_logDir = new ovtest::TempDir;
        manager()->init(s_logDir->path().c_str(), 7);
        LogWriter::Instance().SetLogSwitch(true);
        LogWriter::Instance().SetPrintConsole(getenv("IM_TEST_CONSOLE") != nullptr);
        s_ca = new ovtest::TestCa;
        CurlHttpClient::SetCaFile(s_ca->caCertPath());
        client = IMClient::Instance();
        client->SetSettings(fastSettings());
        static Recorder primary("primary");
        static Recorder second("second");
        for (int category : {10000, 11000, 12000, 14000, 15000})
            client->RegisterHandler(category, &primary);
        client->RegisterSecondHandler(12000, &second);
        client->RegisterSecondHandler(15000, &second);
    }
    static void TearDownTestSuite()
    {
        client->Shutdown();
        client->Join();
        IMClient::Delete();
        delete s_ca;
        delete s_logDir;
    }
    static IMClientSettings fastSettings()
    {
        IMClientSettings s;
        s.keepAliveTickMs = 10;
        s.ticksPerCheck = 2;
        s.connectTimeoutMs = 3000;
        s.authTimeoutMs = 3000;
        s.dispatchWaitMs = 50;
        s.tlsServerName = "localhost";
        s.networkCheck = [] { return g_network.load(); };
        return s;
    }
    void SetUp() override
    {
        g_network = true;
        client->SetSettings(fastSettings());
        Recorder::clear();
        Recorder::setHook(nullptr);
        FakeImServer::Options o;
        o.domain = d;
        o.cert = std::make_shared<ovtest::TestCa::ServerCert>(s_ca->server());
        server = std::make_unique<FakeImServer>(o);
        client->SetServer("127.0.0.1", server->port());
    }
    void TearDown() override
    {
        client->Stop(false);
        client->WaitLoopThread();
        ASSERT_TRUE(eventually([] { return client->IsLoopStopped(); }));
        server.reset();
    }
    void login()
    {
        CMSData::passport_t passport{10086, kToken, 1800000000000ULL};
        ASSERT_TRUE(client->Start(passport));
        Seen auth;
        ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
        ASSERT_EQ(auth.errorCode, 0) << auth.errorText;
        Recorder::clear();
    }
    static std::vector<std::string> logLines()
    {
        return ovtest::readLogLines(s_logDir->file("OrvanCore.log"));
    }

    static IMClient* client;
    static ovtest::TempDir* s_logDir;
    static ovtest::TestCa* s_ca;
    std::unique_ptr<FakeImServer> server;
    Recorder handler{"caller"};
};

IMClient* IMClientTest::client = nullptr;
ovtest::TempDir* IMClientTest::s_logDir = nullptr;
ovtest::TestCa* IMClientTest::s_ca = nullptr;

TEST_F(IMClientTest, loginSendsThePassportAndReportsTheServerDate)
{
    CMSData::passport_t passport{10086, kToken, 1800000000000ULL};
    ASSERT_TRUE(client->Start(passport));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, 0);
    EXPECT_EQ(auth.date, 1700000000000ULL);
    EXPECT_TRUE(client->IsAutoReconnect());
    auto logins = server->receivedNamed("iq", "user");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].attr("to"), "sso." + d);
    const XmlElement* digest = logins[0].find("action/digest");
    ASSERT_NE(digest, nullptr);
    EXPECT_NE(digest->text.find("\"token\" : \"" + std::string(kToken) + "\""), std::string::npos);
    EXPECT_NE(digest->text.find("\"uid\" : 10086"), std::string::npos);
    EXPECT_NE(digest->text.find("\"expires\" : 1800000000000"), std::string::npos);
    EXPECT_EQ(logins[0].find("action/username")->text, "10086");
    EXPECT_EQ(logins[0].find("action/resource")->text.rfind("pc_", 0), 0u);
    auto lines = logLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"on_sent"}));
    EXPECT_FALSE(ovtest::logHasLine(lines, {kToken}));
}

TEST_F(IMClientTest, refusedLoginReportsTheServerError)
{
    server->onLogin([this](const XmlElement& e) { return server->errorTo(e, 401, "bad passport"); });
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, 401);
    EXPECT_EQ(auth.errorText, "bad passport");
    EXPECT_FALSE(client->IsAutoReconnect());
}

TEST_F(IMClientTest, unansweredLoginTimesOut)
{
    IMClientSettings s = fastSettings();
    s.authTimeoutMs = 200;
    client->SetSettings(s);
    server->onLogin([](const XmlElement&) { return std::string(); });
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, -1);
    EXPECT_TRUE(auth.timedOut);
}

TEST_F(IMClientTest, replyReachesTheHandlerOfTheCategory)
{
    server->onAction("room", "list", [this](const XmlElement& e) {
        return server->replyTo(e, "result",
                               "<action><list><object><id>r1</id></object><object><id>r2</id></object>"
                               "</list></action>");
    });
    login();
    auto* list = new IMRoomListData;
    client->Send(&handler, list, 15000);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(14000, 0), &seen));
    EXPECT_EQ(seen.errorCode, 0);
    EXPECT_EQ(seen.rooms, 2u);
    EXPECT_EQ(seen.table, "primary");
}

TEST_F(IMClientTest, unansweredRequestTimesOut)
{
    login();
    auto* list = new IMRoomListData;
    client->Send(&handler, list, 100);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(14000, 0), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, "Wait for server response timeout.");
}

TEST_F(IMClientTest, replacedRequestIsAnsweredWithMinusOne)
{
    server->onAction("room", "list",
                     [this](const XmlElement& e) { return server->replyTo(e, "result", ""); });
    login();
    server->setAckMessages(false);
    auto* first = new IMRoomListData;
    first->id = "SAME";
    first->type = "first";
    auto* second = new IMRoomListData;
    second->id = "SAME";
    client->Send(&handler, first, 15000);
    client->Send(&handler, second, 15000);
    ASSERT_TRUE(eventually([] { return Recorder::all().size() >= 2; }));
    auto seen = Recorder::all();
    EXPECT_EQ(seen[0].errorCode, -1);
    EXPECT_EQ(seen[0].errorText, "Request replaced by another with the same id.");
    EXPECT_EQ(seen[1].errorCode, 0);
    EXPECT_EQ(seen[1].type, "result");
}

TEST_F(IMClientTest, replyThatDoesNotParseReachesTheRequesterWithMinusOne)
{
    server->onAction("user", "detail",
                     [this](const XmlElement& e) { return server->replyTo(e, "result", ""); });
    login();
    auto* info = new IMGetUserInfoData;
    info->uid = 5;
    client->Send(&handler, info, 15000);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(11000, 1), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, "Invalid reply from server.");
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"Parse failed, stanza: "}));
}

TEST_F(IMClientTest, sendWhileDisconnectedHandsTheRecordBackAtOnce)
{
    auto* text = new IMTextMsgData;
    text->to = "5@" + d;
    text->type = "chat";
    client->Send(&handler, text, 15000);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(15000, 1), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, "Not connected to server.");
}

TEST_F(IMClientTest, acknowledgedMessageComesBackAsAck)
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

TEST_F(IMClientTest, receivedMessageGoesToBothTablesAndIsAcknowledgedToTheStore)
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

TEST_F(IMClientTest, pushFromAUserCannotChangeTheRoster)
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

TEST_F(IMClientTest, streamErrorConflictStopsReconnecting)
{
    login();
    ASSERT_TRUE(client->IsAutoReconnect());
    server->endStream("<error code='421' description='Connect conflict'/>");
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == 421; }, &seen));
    EXPECT_EQ(seen.subType, 0);
    EXPECT_EQ(seen.errorText, "Connect conflict");
    EXPECT_FALSE(client->IsAutoReconnect());
}

TEST_F(IMClientTest, passwordErrorWithoutRequestLogsOut)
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

TEST_F(IMClientTest, serverPingIsAnsweredWithPang)
{
    login();
    server->inject("<iq type='get'><ping/></iq>");
    ASSERT_TRUE(eventually([this] {
        for (const XmlElement& e : server->receivedNamed("iq"))
            if (e.child("pang"))
                return true;
        return false;
    }));
}

TEST_F(IMClientTest, silentServerIsPingedThenGivenUp)
{
    login();
    server->setAnswerPings(false);
    // Once given up, the network looks gone so that no reconnection follows.
    Recorder::setHook([](const Seen& x) {
        if (x.category == 10000 && x.errorCode == -1)
            g_network = false;
    });
    IMClientSettings s = fastSettings();
    s.silenceLimitMs = 100;
    client->SetSettings(s);
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& x) { return x.category == 10000 && x.errorCode == -1; }, &seen));
    EXPECT_EQ(seen.errorText, "Can't receive response from server overtime.");
    EXPECT_TRUE(seen.timedOut);
    auto pings = [this] {
        size_t n = 0;
        for (const XmlElement& e : server->receivedNamed("iq"))
            n += e.child("ping") && e.attr("id").empty() ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return pings() == 3u; }));
    EXPECT_EQ(server->connections(), 1);
}

TEST_F(IMClientTest, noPingWhileAutoReconnectIsClear)
{
    server->onLogin([this](const XmlElement& e) { return server->errorTo(e, 401, "no"); });
    IMClientSettings s = fastSettings();
    s.silenceLimitMs = 1;
    client->SetSettings(s);
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const XmlElement& e : server->receivedNamed("iq"))
        EXPECT_EQ(e.child("ping"), nullptr);
}

TEST_F(IMClientTest, reconnectsAfterTheServerDropsTheConnection)
{
    login();
    server->closeSocket();
    ASSERT_TRUE(eventually([this] { return server->connections() >= 2; }));
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.subType == 1; }));
    EXPECT_EQ(server->receivedNamed("iq", "user").size(), 2u);
}

TEST_F(IMClientTest, lostNetworkTakesTheSessionDownOnce)
{
    login();
    g_network = false;
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == -3; }, &seen));
    EXPECT_EQ(seen.errorText, "Local net is unavailable.");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t count = 0;
    for (const Seen& s : Recorder::all())
        count += s.errorCode == -3 ? 1 : 0;
    EXPECT_EQ(count, 1u);
}

} // namespace
