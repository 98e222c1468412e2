// Two real clients message each other through the loopback management, IM and
// file servers. The IM session, worker pool and management client are one per
// process, so the second client runs in a child process (ChildPeer) that plays
// user B by lines read from the parent, replying with a line each and ending with
// an exit code.
#include "core/base/CurlHttpClient.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/RoomIds.h"
#include "testing/ChildPeer.h"
#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/TestCa.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace two_clients_end_to_end_test {
namespace {

using namespace clienttest;
using ovtest::ChildPeer;
using ovtest::FakeCmsServer;
using ovtest::FakeHttpServer;
using ovtest::FakeImServer;
using ovtest::HttpReply;
using ovtest::LineChannel;

namespace {

constexpr uint32_t kA = 10086;
constexpr uint32_t kB = 20001;
const char kPeerVar[] = "ORVAN_TWO_CLIENTS_PEER";
const std::string kTeam = "team@" + IMDomain::Conference();

bool eventually(const std::function<bool()>& done, int ms = 10000)
{
    return ovtest::eventually(done, ms);
}

// "<type> <read> <text>" of a stored message, or "none".
std::string Describe(RecordingClient& client, const std::string& id)
{
    Orvan::RoomMsg msg;
    if (!client.DataModel()->GetMsgDB().GetMsg(id, msg))
        return "none";
    return std::to_string(msg.type) + " " + std::to_string(msg.read) + " " + msg.text;
}

std::string Found(RecordingClient& client, const std::string& key)
{
    std::string ids;
    for (const auto& hit : client.IMMngr()->GetSrchMsgsTimePeriod(key, 0, INT64_MAX))
        ids += " " + hit.id;
    return ids;
}

bool SignIn(RecordingClient& client, size_t logins)
{
    client.UsrMngr()->LoginByPassword();
    return client.waitFor(OrvanEvent::LOGIN_RESULT, logins, 10000) &&
           eventually([&] { return client.DataModel()->GetLoginState() == 4; });
}

// User B: answers each command line of the parent with one line.
int RunPeer(LineChannel& parent)
{
    std::string line;
    if (!parent.read(line, 20000) || line.compare(0, 6, "setup ") != 0)
        return 2;
    std::istringstream setup(line.substr(6));
    std::string cmsUrl, caFile;
    setup >> cmsUrl >> caFile;
    CurlHttpClient::SetCaFile(caFile);
    ClientFolders folders(cmsUrl);
    RecordingClient client(TestPaths());
    if (!client.Init(1, 0, 0))
        return 3;
    IMClient::Instance()->SetSettings(FastImSettings());
    client.SetAccount("13900000000");
    client.SetPassword("secret");
    client.IMMngr()->SetReplyWaitMs(300);
    size_t logins = 1;
    size_t sends = 0;
    size_t recalls = 0;
    int failures = SignIn(client, logins) ? 0 : 1;
    parent.send(failures ? "fail login" : "ok");
    const std::string roomA = UidToJid(kA);
    while (parent.read(line, 30000)) {
        const std::string cmd = line.substr(0, line.find(' '));
        const std::string arg = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : std::string();
        bool ok = true;
        std::string reply;
        if (cmd == "send") {
            reply = client.IMMngr()->SendTextMsg(roomA, Orvan::ROOM_TYPE_CHAT, arg, {}).first;
            ok = client.waitFor(OrvanEvent::MSG_SEND_RESULT, ++sends, 10000);
        } else if (cmd == "get") {
            reply = Describe(client, arg);
        } else if (cmd == "url") {
            Orvan::RoomMsg msg;
            ok = client.DataModel()->GetMsgDB().GetMsg(arg, msg);
            reply = msg.url;
        } else if (cmd == "search") {
            reply = Found(client, arg);
        } else if (cmd == "recall") {
            client.IMMngr()->CallbackMessage(arg);
            ok = client.waitFor(OrvanEvent::MSG_CALLBACK, ++recalls, 10000);
        } else if (cmd == "read") {
            client.IMMngr()->SetRoomLastRecvedMsgRead(roomA, Orvan::ROOM_TYPE_CHAT, false);
        } else if (cmd == "team") {
            MsgDB& db = client.DataModel()->GetMsgDB();
            reply =
                std::to_string(db.GetRoomUsers(kTeam).size()) + " " + std::to_string(db.IsRoomActive(kTeam));
        } else if (cmd == "teamread") {
            client.IMMngr()->SetRoomLastRecvedMsgRead(kTeam, Orvan::ROOM_TYPE_GROUPCHAT, false);
        } else if (cmd == "offline") {
            client.UsrMngr()->Logout(true);
        } else if (cmd == "online") {
            ok = SignIn(client, ++logins);
        } else if (cmd == "quit") {
            client.UsrMngr()->Logout(false);
            parent.send("ok");
            return failures;
        } else {
            ok = false;
        }
        failures += ok ? 0 : 1;
        parent.send((ok ? "ok " : "fail ") + reply);
    }
    return 4;
}

std::string allocation(const std::string& type, int port, const std::string& protocol)
{
    return R"({"expiration":0,"host":"127.0.0.1","port":)" + std::to_string(port) + R"(,"protocal":")" +
           protocol + R"(","resource_type":"com.orvan.resource.)" + type + R"("})";
}

HttpReply loginReply(uint32_t uid, const std::string& name, int imPort, int filePort)
{
    const std::string id = std::to_string(uid);
    return FakeCmsServer::Json(R"({"passport":{"uid":)" + id +
                               R"(,"token":"T","expires":1800000000000},)"
                               R"("userinfo":{"uid":)" +
                               id + R"(,"realname":")" + name + R"("},"provisioninfo":{"allocations":[)" +
                               allocation("im", imPort, "xmpp") + "," +
                               allocation("file.https", filePort, "https") + "]}}");
}

// The "ok" reply's text, or "" for a failure.
std::string okText(const std::string& reply)
{
    return reply.compare(0, 3, "ok ") == 0 ? reply.substr(3) : std::string();
}

// Whether a described own message ended sent (0), read by the peer (1) or recalled
// (type -1, 2): neither still sending (-2) nor failed (-1).
bool settled(const std::string& described)
{
    std::istringstream in(described);
    int type = 0;
    int state = -2;
    return (in >> type >> state) && (state == 0 || state == 1 || (type == -1 && state == 2));
}

// The servers of both clients: a run-time CA, the file server, the IM server that
// routes between them and the management server that signs in A, then B.
struct Servers {
    Servers() : cert(ca.server()), files(FakeHttpServer::Tls{cert.certPath, cert.keyPath})
    {
        CurlHttpClient::SetCaFile(ca.caCertPath());
        FakeImServer::Options options;
        options.domain = IMDomain::Service();
        options.cert = std::make_shared<ovtest::TestCa::ServerCert>(cert);
        options.route = true;
        im = std::make_unique<FakeImServer>(options);
        cms.script(11000, 201,
                   {loginReply(kA, "Alice", im->port(), files.port()),
                    loginReply(kB, "Bob", im->port(), files.port())});
    }
    ~Servers() { CurlHttpClient::SetCaFile(""); }
    // Client A, signed in.
    std::unique_ptr<RecordingClient> signInA()
    {
        auto a = std::make_unique<RecordingClient>(TestPaths());
        if (!a->Init(1, 0, 0))
            return nullptr;
        IMClient::Instance()->SetSettings(FastImSettings());
        a->SetAccount("13800000000");
        a->SetPassword("secret");
        a->IMMngr()->SetReplyWaitMs(300);
        return SignIn(*a, 1) ? std::move(a) : nullptr;
    }
    // Client B in the child process, signed in.
    bool setUpB(ChildPeer& b)
    {
        return b.ask("setup " + cms.url() + " " + ca.caCertPath(), 20000) == "ok" &&
               eventually([&] { return im->online(std::to_string(kB)); });
    }

    ovtest::TestCa ca;
    ovtest::TestCa::ServerCert cert;
    FakeHttpServer files;
    std::unique_ptr<FakeImServer> im;
    FakeCmsServer cms;
};

// The conference service for the room "team" of A and B: what a member sends to the
// room reaches the other member from the room; a read report names the newest message
// of each sender the reader has read, and the others learn it as the reader's mark.
void ServeTeamRoom(FakeImServer& im)
{
    const std::vector<std::string> members = {std::to_string(kA), std::to_string(kB)};
    im.setGroups([members](ovtest::XmlElement& copy, std::vector<std::string>& users) {
        if (copy.attr("to") != kTeam)
            return FakeImServer::FanOut::None;
        const std::string reader = copy.attr("from").substr(0, copy.attr("from").find('/'));
        for (ovtest::XmlElement& child : copy.children) {
            if (copy.attr("type") == "groupchat" && child.name == "sender")
                child.text = reader;
            if (child.name != "action" || child.children.empty())
                continue;
            for (ovtest::XmlElement& object : child.children[0].children)
                for (ovtest::XmlElement& field : object.children)
                    if (field.name == "conversation")
                        field.text = reader;
        }
        if (copy.attr("type") == "groupchat" && !copy.child("sender")) {
            ovtest::XmlElement sender;
            sender.name = "sender";
            sender.text = reader;
            copy.children.push_back(sender);
        }
        copy.attrs["from"] = kTeam;
        for (const std::string& user : members)
            if (reader != user + "@" + IMDomain::Service())
                users.push_back(user);
        return FakeImServer::FanOut::Deliver;
    });
    std::string memberList;
    for (const std::string& user : members)
        memberList += "<object><jid>" + user + "@" + IMDomain::Service() + "</jid><name>" + user +
                      "</name><role>member</role></object>";
    FakeImServer* server = &im;
    im.onAction("room", "add", [server](const ovtest::XmlElement& e) {
        return server->replyTo(e, "result",
                               "<action class='room' method='add'><id>team</id><name>Team</name></action>");
    });
    im.onAction("room", "detail", [server](const ovtest::XmlElement& e) {
        return server->replyTo(
            e, "result", "<action class='room' method='detail'><id>team</id><name>Team</name></action>");
    });
    im.onAction("member", "list", [server, memberList](const ovtest::XmlElement& e) {
        return server->replyTo(
            e, "result", "<action class='member' method='list'><list>" + memberList + "</list></action>");
    });
}

TEST(TwoClientsEndToEndTest, groupReadReportNamesSendersAndReadersByFullJids)
{
    if (ChildPeer::IsPeer(kPeerVar)) {
        LineChannel parent = ChildPeer::ParentChannel();
        ::_exit(RunPeer(parent));
    }
    ChildPeer b(kPeerVar);
    Servers servers;
    ServeTeamRoom(*servers.im);
    ClientFolders folders(servers.cms.url());
    std::unique_ptr<RecordingClient> a = servers.signInA();
    ASSERT_NE(nullptr, a);
    ASSERT_TRUE(servers.setUpB(b));

    // A makes the room with B and writes to it; B learns the room and its members.
    ASSERT_FALSE(a->IMMngr()->CreateRoom("Team", {kA, kB}).empty());
    ASSERT_TRUE(a->waitFor(OrvanEvent::ROOM_CREATE, 1, 10000));
    const auto hello = a->IMMngr()->SendTextMsg(kTeam, Orvan::ROOM_TYPE_GROUPCHAT, "hello team", {});
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_SEND_RESULT, 1, 10000));
    ASSERT_TRUE(eventually([&] { return b.ask("get " + hello.first) == "ok 1 0 hello team"; }));
    ASSERT_TRUE(eventually([&] { return b.ask("team") == "ok 2 1"; }));

    // B reads the room: its report names the sender A by full JID; A learns that B read
    // its message and never counts itself as a reader.
    ASSERT_EQ("ok ", b.ask("teamread"));
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_SENT_READ, 1, 10000));
    bool reportSeen = false;
    for (const ovtest::XmlElement& m : servers.im->receivedNamed("message", "read")) {
        const ovtest::XmlElement* conversation = m.find("action/list/object/conversation");
        if (m.attr("to") == kTeam && conversation) {
            reportSeen = true;
            EXPECT_EQ(UidToJid(kA), conversation->text);
        }
    }
    EXPECT_TRUE(reportSeen);
    auto* read = a->events<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ)[0];
    EXPECT_EQ(kTeam, read->room_id);
    EXPECT_EQ((std::map<uint32_t, bool>{{kB, true}}), read->read_state[hello.first]);
    for (const auto& state : read->read_state)
        EXPECT_EQ(0u, state.second.count(kA)) << state.first;

    EXPECT_EQ("ok", b.ask("quit"));
    EXPECT_EQ(0, b.reap(10000));
    a.reset();
}

TEST(TwoClientsEndToEndTest, twoClientsExchangeAcknowledgeReadRecallAndCatchUpAfterBeingAway)
{
    if (ChildPeer::IsPeer(kPeerVar)) {
        LineChannel parent = ChildPeer::ParentChannel();
        ::_exit(RunPeer(parent));
    }
    ChildPeer b(kPeerVar);
    Servers servers;
    FakeHttpServer& files = servers.files;
    FakeImServer& im = *servers.im;
    int uploads = 0;
    files.setHandler([&](const ovtest::RecordedRequest& request) {
        if (request.method == "POST")
            return HttpReply::make(200, files.url("/img/up" + std::to_string(++uploads) + ".jpg"));
        return HttpReply::make(200, "file bytes of " + request.target);
    });
    ClientFolders folders(servers.cms.url());
    std::unique_ptr<RecordingClient> a = servers.signInA();
    ASSERT_NE(nullptr, a);
    ASSERT_TRUE(servers.setUpB(b));
    IMBusinessMngr* mngr = a->IMMngr();
    const std::string roomB = UidToJid(kB);
    auto onB = [&](const std::string& id, const std::string& prefix) {
        return eventually(
            [&] { return b.ask("get " + id).compare(0, prefix.size() + 3, "ok " + prefix) == 0; });
    };

    // A writes text, an image and a card; B stores each.
    const auto text = mngr->SendTextMsg(roomB, Orvan::ROOM_TYPE_CHAT, "hello bob", {});
    const std::string picture = folders.dataFolder() + "/pic.jpg";
    std::ofstream(picture, std::ios::binary) << "jpeg bytes";
    const auto image = mngr->SendImageMsg(roomB, Orvan::ROOM_TYPE_CHAT, picture, {});
    Orvan::UserCard card;
    card.uid = 30003;
    card.name = "Card Person";
    const auto sentCard = mngr->SendUserCard(roomB, Orvan::ROOM_TYPE_CHAT, card, {});
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_SEND_RESULT, 3, 10000));
    EXPECT_TRUE(onB(text.first, "1 0 hello bob"));
    EXPECT_TRUE(onB(image.first, "6 "));
    EXPECT_TRUE(onB(sentCard.first, "3 "));
    // B keeps the address of the big picture and fetches it from the file server.
    const std::string big = RoomIds::MakeBigImageUrl(files.url("/img/up1.jpg"));
    EXPECT_EQ(big, okText(b.ask("url " + image.first)));
    EXPECT_TRUE(eventually([&] {
        for (const ovtest::RecordedRequest& request : files.requests())
            if (request.method == "GET" && files.url(request.target) == big)
                return true;
        return false;
    }));

    // B answers; A stores it.
    const std::string reply = okText(b.ask("send hello alice"));
    ASSERT_FALSE(reply.empty());
    EXPECT_TRUE(eventually([&] { return Describe(*a, reply) == "1 0 hello alice"; }));

    // B reads up to A's latest message; A sees it read.
    const auto latest = mngr->SendTextMsg(roomB, Orvan::ROOM_TYPE_CHAT, "read this", {});
    ASSERT_TRUE(onB(latest.first, "1 0 read this"));
    ASSERT_EQ("ok ", b.ask("read"));
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_SENT_READ, 1, 10000));
    EXPECT_EQ(latest.first, a->events<MsgSentReadEvent>(OrvanEvent::MSG_SENT_READ)[0]->msg_id);
    EXPECT_TRUE(eventually([&] { return Describe(*a, latest.first) == "1 1 read this"; }));

    // A recalls its text; B's row becomes the recall placeholder.
    mngr->CallbackMessage(text.first);
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_CALLBACK, 1, 10000));
    EXPECT_TRUE(onB(text.first, "-1 2"));
    EXPECT_TRUE(eventually([&] { return Describe(*a, text.first).compare(0, 5, "-1 2 ") == 0; }));

    // B recalls a message of its own the same way.
    const std::string second = okText(b.ask("send second from bob"));
    ASSERT_TRUE(eventually([&] { return Describe(*a, second) == "1 0 second from bob"; }));
    ASSERT_EQ("ok ", b.ask("recall " + second));
    EXPECT_TRUE(eventually([&] { return Describe(*a, second).compare(0, 5, "-1 2 ") == 0; }));
    EXPECT_TRUE(onB(second, "-1 2"));

    // B goes away; A's message waits on the server and reaches B at its next login.
    ASSERT_EQ("ok ", b.ask("offline"));
    ASSERT_TRUE(eventually([&] { return !im.online(std::to_string(kB)); }));
    const auto away = mngr->SendTextMsg(roomB, Orvan::ROOM_TYPE_CHAT, "while you were away", {});
    ASSERT_TRUE(a->waitFor(OrvanEvent::MSG_SEND_RESULT, 5, 10000));
    const size_t listsBefore = im.receivedNamed("iq", "offline").size();
    ASSERT_EQ("ok ", b.ask("online", 20000));
    EXPECT_TRUE(onB(away.first, "1 0 while you were away"));
    EXPECT_GT(im.receivedNamed("iq", "offline").size(), listsBefore);
    EXPECT_TRUE(eventually([&] {
        for (const ovtest::XmlElement& m : im.receivedNamed("message"))
            if (m.attr("type") == "offack" && m.find("action/list/object/conversation") &&
                m.find("action/list/object/conversation")->text == UidToJid(kA))
                return true;
        return false;
    }));

    // History search finds the text in both databases.
    EXPECT_EQ(" " + away.first, Found(*a, "away"));
    EXPECT_EQ(" " + away.first, okText(b.ask("search away")));
    EXPECT_EQ(" " + reply, Found(*a, "alice"));

    // Every message ends sent (or read), never still sending.
    for (const auto& id : {text.first, image.first, sentCard.first, latest.first, away.first})
        EXPECT_TRUE(settled(Describe(*a, id))) << id << ": " << Describe(*a, id);
    for (const auto& id : {reply, second})
        EXPECT_TRUE(settled(okText(b.ask("get " + id)))) << id;
    for (const auto* event : a->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT))
        EXPECT_TRUE(event->IsOK()) << event->msg_id;

    EXPECT_EQ("ok", b.ask("quit"));
    EXPECT_EQ(0, b.reap(10000));
    a.reset();
}

} // namespace

} // namespace
} // namespace two_clients_end_to_end_test
