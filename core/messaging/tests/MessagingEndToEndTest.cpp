// The messaging engine end to end: a real client signs in through the loopback
// management, IM and file servers; the other party of every conversation is
// played by the IM server's script, which relays what a second client would send.
#include "core/base/CurlHttpClient.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/tests/SendGate.h"
#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/TestCa.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace messaging_end_to_end_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;
using ovtest::FakeHttpServer;
using ovtest::FakeImServer;
using ovtest::HttpReply;
using ovtest::XmlElement;

namespace {

// Has to equal the uid in the sign-in reply scripted in SetUp, because stanzas to the signed-in
// user are addressed with UidToJid(kMe).
constexpr uint32_t kMe = 10086;
constexpr uint32_t kPeer = 20001;

// Builds one entry of the sign-in reply's allocations list, the place where the client learns
// which port a server listens on. For example, allocation("im", 5222, "xmpp") gives port 5222 and
// the resource type com.orvan.resource.im. The host is fixed to loopback.
std::string allocation(const std::string& type, int port, const std::string& protocol)
{
    return R"({"expiration":0,"host":"127.0.0.1","port":)" + std::to_string(port) + R"(,"protocal":")" +
           protocol + R"(","resource_type":"com.orvan.resource.)" + type + R"("})";
}

// Rows of the account's message database file, read with the engine directly.
std::map<std::string, std::vector<std::string>> MsgRows(const std::string& path)
{
    std::map<std::string, std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // A failed open can still hand back a handle, so it is closed on this path too. The caller
    // then gets an empty map, which a polling test reads as "not stored yet".
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    // If the statement can't be prepared, for instance because the table is not there yet, stmt
    // stays null. The loop is then skipped, and finalizing a null statement does nothing.
    sqlite3_prepare_v2(db, "select id, room_id, type, read, text, url from msg;", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        // Column 0 is the id and becomes the map key, so columns 1 to 5 land at indexes 0 to 4.
        // The read state, column 3 of the query, is therefore index 2 of the row.
        for (int i = 1; i < 6; ++i) {
            // A NULL column comes back as a null pointer, which must not reach the std::string
            // constructor. It is stored as an empty string.
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs one real client against three fake servers that are built anew for each test; only the
// certificate authority is shared by the suite. The IM server and the client are held by pointers,
// so that a test can end or replace them midway, and TearDown then works on whatever they hold at
// that time.
class MessagingEndToEndTest : public ::testing::Test {
protected:
    // The CA file is a static setting of CurlHttpClient, not one of a client object, so it is set
    // once here, before any client exists.
    static void SetUpTestSuite()
    {
        s_ca = new ovtest::TestCa;
        CurlHttpClient::SetCaFile(s_ca->caCertPath());
    }
    static void TearDownTestSuite()
    {
        CurlHttpClient::SetCaFile("");
        delete s_ca;
    }
    // The order matters: the file and IM servers must be up before the sign-in reply is scripted,
    // since the reply carries their ports. A failed ASSERT here keeps the test body from running,
    // while TearDown still runs.
    void SetUp() override
    {
        const ovtest::TestCa::ServerCert cert = s_ca->server();
        files = std::make_unique<FakeHttpServer>(FakeHttpServer::Tls{cert.certPath, cert.keyPath});
        files->setHandler([this](const ovtest::RecordedRequest& request) { return fileReply(request); });
        // The options stay in a member so that a test can later start a second IM server with the
        // same domain, certificate and login date.
        imOptions.domain = IMDomain::Service();
        imOptions.cert = std::make_shared<ovtest::TestCa::ServerCert>(cert);
        imOptions.loginDate = 1700000000000ULL;
        im = std::make_unique<FakeImServer>(imOptions);
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(client->Init(1, 0, 0));
        IMClient::Instance()->SetSettings(FastImSettings());
        client->SetAccount("13800000000");
        client->SetPassword("secret");
        // The reply gives the same uid in passport and userinfo, and two allocations that send the
        // client to the IM server and the HTTPS file server started above.
        cms.script(11000, 201,
                   FakeCmsServer::Json(
                       R"({"passport":{"uid":10086,"token":"T","expires":1800000000000},)"
                       R"("userinfo":{"uid":10086,"realname":"Me"},"provisioninfo":{"allocations":[)" +
                       allocation("im", im->port(), "xmpp") + "," +
                       allocation("file.https", files->port(), "https") + "]}}"));
        ASSERT_NE(client->IMMngr(), nullptr);
        // A message without an answer is given up after 300 ms, which keeps the tests that
        // withhold acknowledgements short. The test that restarts the server sets another wait.
        client->IMMngr()->SetReplyWaitMs(300);
    }
    // The session behind IMClient::Instance() is shared by the whole process, so it has to be
    // stopped and joined before the client it reports to is destroyed, and before the next test
    // starts. The management and file servers go later, with the fixture's members, and so outlast
    // the client.
    void TearDown() override
    {
        im.reset();
        IMClient::Instance()->Shutdown();
        IMClient::Instance()->Join();
        client.reset();
    }

    // An upload is answered with the address the file is to have from then on. The counter is
    // raised first, so the first POST of a test gets /img/up1.jpg, the second /img/up2.jpg. Other
    // requests get a body that names their target.
    HttpReply fileReply(const ovtest::RecordedRequest& request)
    {
        if (request.method == "POST")
            return HttpReply::make(200, files->url("/img/up" + std::to_string(++m_uploads) + ".jpg"));
        return HttpReply::make(200, "file bytes of " + request.target);
    }
    bool eventually(const std::function<bool()>& done, int ms = 10000)
    {
        return ovtest::eventually(done, ms);
    }
    // The result event alone is not enough to go on: the login state in the data model is waited
    // for as well, so that tests start sending only once both are there.
    void login()
    {
        client->UsrMngr()->LoginByPassword();
        ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 1, 10000));
        ASSERT_TRUE(eventually([this] { return client->DataModel()->GetLoginState() == 4; }));
    }
    IMBusinessMngr* mngr() { return client->IMMngr(); }
    // Whether the IM server has received the message with that id.
    bool serverReceived(const std::string& id)
    {
        for (const ovtest::XmlElement& m : im->receivedNamed("message"))
            if (m.attr("id") == id)
                return true;
        return false;
    }
    // Opens the database file anew on each call, so the result is what has been written to disk,
    // not what the client holds in memory. It needs a living client, which supplies the path.
    std::map<std::string, std::vector<std::string>> rows()
    {
        return MsgRows(client->DataModel()->GetMsgDBPath());
    }
    // A message of the peer as the server pushes it.
    std::string fromPeer(const std::string& id, const std::string& mime, const std::string& inner,
                         const std::string& type = "chat",
                         const std::string& from = UidToJid(kPeer) + "/pc_2")
    {
        // The inner markup goes in as it is, without escaping, so callers pass well-formed XML. A
        // group message passes the room as from and names its writer in a sender element inside.
        return "<message id='" + id + "' to='" + UidToJid(kMe) + "' from='" + from + "' type='" + type +
               "' mime='" + mime + "'>" + inner + "<sendername>Peer</sendername></message>";
    }
    // One column of a stored message (0 room, 1 type, 2 read, 3 text, 4 url); "" when not stored.
    std::string cell(const std::string& id, size_t column)
    {
        // A missing message gives "" instead of the exception that at() would throw, so a
        // comparison inside eventually() simply fails and is tried again.
        const auto all = rows();
        const auto it = all.find(id);
        return it == all.end() || column >= it->second.size() ? std::string() : it->second[column];
    }

    static ovtest::TestCa* s_ca;
    // Must be declared before folders, whose initializer calls cms.url(); members are built in the
    // order of their declaration.
    FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    std::unique_ptr<FakeHttpServer> files;
    FakeImServer::Options imOptions;
    std::unique_ptr<FakeImServer> im;
    std::unique_ptr<RecordingClient> client;

private:
    int m_uploads = 0;
};

ovtest::TestCa* MessagingEndToEndTest::s_ca = nullptr;

// One conversation in stages: three own messages, six of the peer's, a read receipt, two recalls
// and a search. Later stages work on the ids of earlier ones, so the order can't be changed
// freely.
TEST_F(MessagingEndToEndTest, singleChatEveryKindWithAcksReceiptsRecallAndSearch)
{
    login();
    const std::string room = UidToJid(kPeer);
    // The first part of the returned pair is the message id. The same id appears in the stanza on
    // the wire and as the key of the stored row, which is how the checks below find the message.
    const auto text = mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "hello peer", {});
    const std::string picture = folders.dataFolder() + "/pic.jpg";
    // The temporary stream is closed at the end of this statement, so the picture is complete on
    // disk before it is sent.
    std::ofstream(picture, std::ios::binary) << "jpeg bytes";
    const auto image = mngr()->SendImageMsg(room, Orvan::ROOM_TYPE_CHAT, picture, {});
    Orvan::UserCard card;
    card.uid = 30003;
    card.name = "Card Person";
    const auto sentCard = mngr()->SendUserCard(room, Orvan::ROOM_TYPE_CHAT, card, {});
    // waitFor counts the events of a type since the client was made, not since the last wait.
    // Three results stand for the text, the image and the card.
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 3, 10000));
    const auto stanzas = im->receivedNamed("message");
    bool bodySeen = false;
    for (const XmlElement& m : stanzas)
        bodySeen = bodySeen ||
                   (m.attr("id") == text.first && m.find("body") && m.find("body")->text == "hello peer");
    EXPECT_TRUE(bodySeen);
    // The result event may come before the row is updated, so the rows are polled. For an own
    // message the read column holds "0" once it is sent, "1" once the peer has read it and "-1"
    // when it failed.
    ASSERT_TRUE(eventually([&] {
        return cell(text.first, 2) == "0" && cell(image.first, 2) == "0" && cell(sentCard.first, 2) == "0";
    }));
    auto stored = rows();
    EXPECT_EQ("0", stored.at(text.first)[2]);
    EXPECT_EQ("0", stored.at(sentCard.first)[2]);
    EXPECT_EQ("0", stored.at(image.first)[2]);
    // The stored url is the address the file server gave for this test's first upload, not the
    // local path of the picture.
    EXPECT_EQ(files->url("/img/up1.jpg"), stored.at(image.first)[4]);

    // The peer writes back with every kind.
    const std::string photo = files->url("/photo/30003.png");
    // The reminder is injected last, so the wait for its row stands for the five messages before
    // it as well. That relies on the client storing them in the order they arrive.
    im->inject(fromPeer("IN-TEXT", "text/plain", "<body>hello back</body>"));
    im->inject(fromPeer("IN-EMO", "emotion/*", "<file mime-type='emotion/prset' name='smile' url=''/>"));
    im->inject(fromPeer("IN-CARD", "text/vcard",
                        "<file mime-type='vcard/common' name='Zhao' uid='30004' url='" + photo + "'/>"));
    im->inject(fromPeer("IN-IMG", "image/*",
                        "<file mime-type='image/jpeg' name='a.jpg' url='" + files->url("/img/a.jpg") +
                            "' size='3' isOriginal='0'/>"));
    im->inject(fromPeer("IN-VOICE", "audio/*",
                        "<file mime-type='audio/jpeg' name='v.amr' url='" + files->url("/v.amr") +
                            "' size='3' duration='4'/>"));
    im->inject(fromPeer("IN-REMIND", "common/reminder", "<body>meeting</body>"));
    ASSERT_TRUE(eventually([this] { return rows().count("IN-REMIND") == 1; }));
    stored = rows();
    EXPECT_EQ("hello back", stored.at("IN-TEXT")[3]);
    EXPECT_EQ("2", stored.at("IN-EMO")[1]);
    EXPECT_EQ("3", stored.at("IN-CARD")[1]);
    EXPECT_EQ("6", stored.at("IN-IMG")[1]);
    EXPECT_EQ(files->url("/img/a.jpg"), stored.at("IN-IMG")[4]);
    EXPECT_EQ("7", stored.at("IN-VOICE")[1]);
    EXPECT_EQ("10000", stored.at("IN-REMIND")[1]);
    // Of the six messages only the reminder raises this event, hence exactly one.
    EXPECT_EQ(1u, client->count(OrvanEvent::RECV_REMIND_MSG));

    // The peer has read up to the text; then recalls its own text.
    im->inject("<message id='R1' to='" + UidToJid(kMe) + "' from='" + room +
               "/pc_2' type='activity'><action class='read' method='add'><messageid>" + text.first +
               "</messageid></action></message>");
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SENT_READ, 1, 10000));
    // The receipt names the message in its messageid element; R1 is only the id of the receipt
    // itself. The read column goes from "0" to "1".
    EXPECT_TRUE(eventually([&] { return cell(text.first, 2) == "1"; }));
    // The recall names its target, IN-TEXT, in messageid. The row is kept and its type column
    // turns to "-1"; a deleted row would make cell() return "".
    im->inject("<message id='C1' to='" + UidToJid(kMe) + "' from='" + room +
               "/pc_2' type='require'><action class='callback' method='add'><type>chat</type>"
               "<messageid>IN-TEXT</messageid><timestamp>1</timestamp><sender>" +
               room + "</sender><sendername>Peer</sendername></action></message>");
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_CALLBACK, 1, 10000));
    EXPECT_TRUE(eventually([&] { return cell("IN-TEXT", 1) == "-1"; }));

    // Recalling an own message takes effect on the server's acknowledgement.
    mngr()->CallbackMessage(sentCard.first);
    // Two in total: the first event came from the peer's recall, the second from this one.
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_CALLBACK, 2, 10000));
    EXPECT_TRUE(eventually([&] { return cell(sentCard.first, 1) == "-1"; }));

    // Both "hello peer" and "hello back" contained the word, but the second was recalled above, so
    // one hit is left. The period from 0 to INT64_MAX leaves no message out on account of its
    // time.
    const auto hits = mngr()->GetSrchMsgsTimePeriod("hello", 0, INT64_MAX);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(text.first, hits[0].id);
}

TEST_F(MessagingEndToEndTest, groupRoomBulletinAndMassMessage)
{
    const std::string group = "team@" + IMDomain::Conference();
    // Both handlers are set before the sign-in, so that whenever the client asks about the room,
    // its details and members are there to be given.
    im->onAction("room", "detail", [this](const XmlElement& request) {
        return im->replyTo(request, "result",
                           "<action class='room' method='detail'><id>team</id><name>Team</name>"
                           "</action>");
    });
    im->onAction("member", "list", [this](const XmlElement& request) {
        return im->replyTo(request, "result",
                           "<action class='member' method='list'><list><object><jid>" + UidToJid(kMe) +
                               "</jid><name>Me</name><role>admin</role></object><object><jid>" +
                               UidToJid(kPeer) +
                               "</jid><name>Peer</name><role>member</role></object></list></action>");
    });
    login();
    // The sender of the stanza is the room, so the default from is replaced and the writer is
    // named inside. The test has not mentioned this room to the client before.
    im->inject(fromPeer("G-1", "text/plain",
                        "<sender>" + UidToJid(kPeer) + "</sender><body>to the team</body>", "groupchat",
                        group));
    ASSERT_TRUE(client->waitFor(OrvanEvent::ROOM_MEMBER_CHANGED, 1, 10000));
    EXPECT_EQ(1, client->DataModel()->GetMsgDB().IsRoomActive(group));
    const auto toGroup = mngr()->SendTextMsg(group, Orvan::ROOM_TYPE_GROUPCHAT, "reply", {kPeer});
    const auto bulletin = mngr()->SendBulletinText(77, "Sales", "notice");
    const auto mass = mngr()->MultiSendTextMsg({kPeer, 30003}, "to many");
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 3, 10000));
    ASSERT_TRUE(eventually([&] { return cell(mass.first, 2) == "0" && cell(bulletin.first, 2) == "0"; }));
    const auto stored = rows();
    EXPECT_EQ("0", stored.at(toGroup.first)[2]);
    EXPECT_EQ(IMBusinessMngr::GetBulletinRoomId(77), stored.at(bulletin.first)[0]);
    EXPECT_EQ("0", stored.at(bulletin.first)[2]);
    // The room id of a mass message is derived from its recipients, so the expected value is
    // worked out from the same two uids in the same order.
    std::vector<uint32_t> uids = {kPeer, 30003};
    EXPECT_EQ(IMBusinessMngr::GetRoomIdOfMassUids(uids), stored.at(mass.first)[0]);
    // Waiting for three results shows only that the sends ended; this loop shows that each ended
    // without an error.
    for (const auto& event : client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT))
        EXPECT_TRUE(event->IsOK()) << event->msg_id;
}

TEST_F(MessagingEndToEndTest, messagesKeptWhileAwayArriveAtLoginAndAreConfirmed)
{
    const std::string room = UidToJid(kPeer);
    // The room is captured by value because the handler belongs to the server, which lives until
    // TearDown, after the test's locals are gone. The list gives the later message first: OFF-2 is
    // stamped one second after OFF-1.
    im->onAction("offline", "list", [this, room](const XmlElement& request) {
        return im->replyTo(
            request, "result",
            "<action class='offline' method='list'><list><object><type>chat</type><conversation>" + room +
                "</conversation><count>2</count><unread>2</unread><list>" +
                fromPeer("OFF-2", "text/plain", "<body>second</body><timestamp>1690000002000</timestamp>") +
                fromPeer("OFF-1", "text/plain",
                         "<body>while away</body><timestamp>1690000001000</timestamp>") +
                "</list></object></list></action>");
    });
    login();
    ASSERT_TRUE(eventually([this] { return rows().count("OFF-2") == 1; }));
    EXPECT_EQ("while away", cell("OFF-1", 3));
    // Fetching the messages empties the offline count, but does not mark them read: both still
    // count as unread.
    EXPECT_EQ(0, mngr()->GetCountOfRoomOfflineMsgs(room));
    EXPECT_EQ(2, mngr()->GetCountOfUnreadMsgs(room));
    // The confirmation is sent in its own time, so it is polled for; the element at index 0 may be
    // taken only after this has succeeded.
    ASSERT_TRUE(eventually([this] { return !im->receivedNamed("message", "count").empty(); }));
    const XmlElement confirm = im->receivedNamed("message", "count")[0];
    EXPECT_EQ("offack", confirm.attr("type"));
}

TEST_F(MessagingEndToEndTest, messageInFlightWhenTheServerDropsEndsFailedAndTheSessionComesBack)
{
    const std::string room = UidToJid(kPeer);
    login();
    // Switched off only after login(), so that the sign-in itself runs as usual.
    im->setAckMessages(false);
    const auto pending = mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "in flight", {});
    // In flight: the server has it (it is handed on from the send thread) and never answers.
    ASSERT_TRUE(eventually([this, &pending] { return serverReceived(pending.first); }));
    // Ends the connection but keeps the server object and its port, so the client has something to
    // come back to.
    im->closeSocket();
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 1, 10000));
    EXPECT_EQ(Orvan::IM_SERVER_TIMEOUT,
              client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT)[0]->ErrorCode());
    EXPECT_TRUE(eventually([this, &pending] { return cell(pending.first, 2) == "-1"; }));
    // Must be on again before the next message is sent, or "after" would end failed like the first
    // one.
    im->setAckMessages(true);
    // The first login result came from login(). The second comes without a call from the test,
    // which shows that the client signs in again by itself.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 2, 10000));
    const auto after = mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "after", {});
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 2, 10000));
    EXPECT_TRUE(eventually([this, &after] { return cell(after.first, 2) == "0"; }));
}

// A message the server answers with a standard stanza error, which names its
// condition and carries no code, ends failed at once.
TEST_F(MessagingEndToEndTest, messageAnsweredByAStandardStanzaErrorEndsFailed)
{
    const std::string room = UidToJid(kPeer);
    login();
    im->setAckMessages(false);
    const auto sent = mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "to nobody", {});
    ASSERT_TRUE(eventually([this, &sent] { return serverReceived(sent.first); }));
    // The error carries the id of the sent message, which ties it to the pending send. It has to
    // arrive within the 300 ms set in SetUp, before the wait for an answer runs out.
    im->inject("<message id='" + sent.first + "' from='" + room + "' to='" + UidToJid(kMe) +
               "' type='error'><error type='cancel'><service-unavailable "
               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>");
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 1, 10000));
    const auto results = client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    EXPECT_EQ(sent.first, results[0]->msg_id);
    EXPECT_NE(Orvan::OK, results[0]->ErrorCode());
    // A time-out would also be an error, so it is ruled out separately: the send must have ended
    // because of the answer, not because the wait ran out.
    EXPECT_NE(Orvan::IM_SERVER_TIMEOUT, results[0]->ErrorCode());
    EXPECT_TRUE(eventually([this, &sent] { return cell(sent.first, 2) == "-1"; }));
}

// The server dies between the message's write and its acknowledgement, and
// comes back on its port: the message goes out again under its id and ends
// sent, stored once.
TEST_F(MessagingEndToEndTest, messageWrittenWhenTheServerDiesIsSentAgainOnceItIsBackAndEndsSent)
{
    const std::string room = UidToJid(kPeer);
    // The product's wait for the acknowledgement, which the restart fits in.
    mngr()->SetReplyWaitMs(0);
    login();
    im->setAckMessages(false);
    const auto sent = mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "across the restart", {});
    ASSERT_TRUE(eventually([this, &sent] { return serverReceived(sent.first); }));
    // The port is read while the old server still exists. The new one has to take the same port,
    // since that is the address the client was given at sign-in.
    imOptions.port = im->port();
    // The old server must be gone before the new one is built, so that the port is free. Assigning
    // the new one directly would build it while the old one still held the port.
    im.reset();
    im = std::make_unique<FakeImServer>(imOptions);
    ASSERT_EQ(imOptions.port, im->port());
    ASSERT_TRUE(client->waitFor(OrvanEvent::MSG_SEND_RESULT, 1, 20000));
    const auto results = client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(Orvan::OK, results[0]->ErrorCode());
    EXPECT_EQ(sent.first, results[0]->msg_id);
    EXPECT_TRUE(eventually([this, &sent] { return cell(sent.first, 2) == "0"; }));
    // The new server starts with an empty record, so the one match is the copy sent after the
    // restart; what the old server received is not counted. The new server also acknowledges, as
    // the setting above was made on the old one.
    const auto again = im->receivedNamed("message");
    EXPECT_EQ(1, std::count_if(again.begin(), again.end(), [&](const XmlElement& m) {
                  return m.attr("id") == sent.first && m.attr("type") == "chat";
              }));
    EXPECT_EQ(1u, rows().count(sent.first));
}

TEST_F(MessagingEndToEndTest, messagesStillQueuedWhenTheClientEndsAreStored)
{
    // The session takes the first text message slowly: the others wait in the
    // send queue. Set before the sign-in, whose requests pass straight on.
    msgtest::SendGate gate;
    // The lambda holds gate by reference, so the client has to be destroyed before this test
    // returns. Data other than text goes to the real session, without which the sign-in could not
    // finish.
    mngr()->SetIMSender([&](IMDataHandler* handler, IMData* data, int timeout_ms) {
        if (!dynamic_cast<IMTextMsgData*>(data)) {
            IMClient::Instance()->Send(handler, data, timeout_ms);
            return true;
        }
        gate.hold();
        // The data is not handed on to the session here, so the sender has to free it itself.
        // Returning true reports it as taken.
        delete data;
        return true;
    });
    login();
    std::vector<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        ids.push_back(
            mngr()
                ->SendTextMsg(UidToJid(kPeer), Orvan::ROOM_TYPE_CHAT, "last " + std::to_string(i), {})
                .first);
        // Waits until the first message is held in the sender. The 49 that follow then pile up
        // behind it instead of being sent one by one.
        if (i == 0)
            gate.waitUntilHolding();
    }
    // The release has to come from another thread, because this one is about to end the client,
    // which may have to wait for the held send. The 300 ms let the ending start while messages are
    // still queued.
    std::thread releaser = gate.releaseAfter(std::chrono::milliseconds(300));
    // Taken now, because the data model can no longer be asked once the client is gone.
    const std::string path = client->DataModel()->GetMsgDBPath();
    im.reset();
    IMClient::Instance()->Shutdown();
    IMClient::Instance()->Join();
    client.reset();
    releaser.join();
    const auto stored = MsgRows(path);
    for (const std::string& id : ids)
        EXPECT_EQ(1u, stored.count(id)) << id;
    // A client for the fixture's end, which stops the session of the current one.
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 0, 0));
}

TEST_F(MessagingEndToEndTest, clientStoppedWhileItsMessagesWaitForAGoneServerLeavesNoneSending)
{
    const std::string room = UidToJid(kPeer);
    login();
    im->setAckMessages(false);
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i)
        ids.push_back(
            mngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, "message " + std::to_string(i), {}).first);
    // The server takes them all and goes away before it answers; the client stops
    // well within the messages' time-out.
    ASSERT_TRUE(eventually([this] {
        // Only stanzas of type chat are counted, so that other messages of the client, such as
        // confirmations, can't make up the hundred.
        const auto messages = im->receivedNamed("message");
        return std::count_if(messages.begin(), messages.end(),
                             [](const XmlElement& m) { return m.attr("type") == "chat"; }) >= 100;
    }));
    im.reset();
    IMClient::Instance()->Shutdown();
    IMClient::Instance()->Join();
    // No polling here: after Join() the outcome of each message must already be in the file. The
    // client object still exists, so rows() can ask it for the path.
    auto stored = rows();
    for (const std::string& id : ids)
        EXPECT_EQ("-1", stored.at(id)[2]) << id;
    const auto results = client->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    // One result for each message, none missing and none reported twice.
    EXPECT_EQ(100u, results.size());
    for (MsgSendResultEvent* result : results)
        EXPECT_EQ(Orvan::IM_SERVER_TIMEOUT, result->ErrorCode()) << result->msg_id;

    // A run that ended without stopping (a crash) leaves its messages sending; the
    // next start of the account ends them failed.
    const std::string path = client->DataModel()->GetMsgDBPath();
    // The first client has to let go of the database before the test writes to the file directly.
    client.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // Puts the state a crash would leave into the file: -2 in the read column stands for a message
    // that is still being sent.
    sqlite3_exec(db, "update msg set read=-2 where from_uid=0;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 0, 0));
    // Naming the account is enough to get the leftover messages ended. There is no sign-in, and
    // the rows are read right after without waiting, so the work must be done by the time this
    // call returns.
    client->SetAccount("13800000000");
    stored = rows();
    for (const std::string& id : ids)
        EXPECT_EQ("-1", stored.at(id)[2]) << id;
}

} // namespace

} // namespace
} // namespace messaging_end_to_end_test
