// The development server as the client meets it: the program runs on its own,
// writes the client's configuration and signals when it is ready; two seeded
// accounts sign in through the real core (the second in a child process, as the
// IM session is one per process), find their organisation, friends and history,
// and message each other.
#include "core/filetransfer/FileMngr.h"
#include "core/client/FriendInviteEvent.h"
#include "core/client/LwBusiness.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileEvent.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "testing/ChildPeer.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include "common/util/FsFileInfo.h"

#include <json/json.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dev_server_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::DevServerProcess;
using ovtest::LineChannel;
using ovtest::waitUntil;

namespace {

const char kPeerVar[] = "ORVAN_DEVSERVER_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, signs in here
constexpr uint32_t kLi = 10002;    // 13800000002, signs in in the child
constexpr uint32_t kWang = 10003;  // 13800000003

std::string GroupRoom()
{
    return "xiangmu@" + IMDomain::Conference();
}

// The sender of the room's message with this text: its uid, 0 for an own message, -1 for none.
int64_t SenderOf(RecordingClient& client, const std::string& room, const std::string& text)
{
    for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX))
        if (msg.text == text)
            return msg.from_uid;
    return -1;
}

bool Arrives(RecordingClient& client, const std::string& room, const std::string& text, int64_t from)
{
    return waitUntil([&] { return SenderOf(client, room, text) == from; }, kWaitMs);
}

std::string FriendSignature(RecordingClient& client, uint32_t uid)
{
    for (const Orvan::FriendInfo& info : client.UsrMngr()->GetFriendList())
        if (info.uid == uid)
            return info.signature;
    return "(no friend)";
}

// Downloads the file of 张伟's latest file message in the room; true when it
// arrives with the content.
bool ReceiveFile(RecordingClient& client, const std::string& folder, const std::string& room,
                 const std::string& content)
{
    std::string msgId;
    const bool announced = waitUntil(
        [&] {
            for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX))
                if (msg.type == 5 && msg.from_uid == kZhang)
                    msgId = msg.id;
            return !msgId.empty();
        },
        kWaitMs);
    if (!announced)
        return false;
    const std::string target = folder + "/received.txt";
    const size_t before = client.count(OrvanEvent::FILE_STATE);
    if (client.FTMngr()->recvOfflineFile(msgId, room, target, false) != 0)
        return false;
    const bool done = waitUntil(
        [&] {
            const auto events = client.events<FileEvent>(OrvanEvent::FILE_STATE);
            for (size_t i = before; i < events.size(); ++i)
                if (events[i]->status == 1)
                    return true;
            return false;
        },
        kWaitMs);
    return done && ovtest::readFile(target) == content;
}

// Accepts 张伟's direct file offer, as the chat window's "接收" does; true
// when the file arrives with the content.
bool ReceiveDirectFile(RecordingClient& client, const std::string& folder, const std::string& room,
                       const std::string& content)
{
    Orvan::P2PFtRecvInfo offer;
    if (!waitUntil(
            [&] {
                for (const P2PFtRecvEvent* e : client.events<P2PFtRecvEvent>(OrvanEvent::P2P_FT_RECV))
                    if (e->info.state == 0)
                        offer = e->info;
                return !offer.trans_id.empty();
            },
            kWaitMs))
        return false;
    FileMngr* files = client.FTMngr();
    for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX)) {
        const int rowId = std::atoi(msg.text.c_str());
        if (msg.type != 5 || msg.from_uid != kZhang || files->getFileInfo(rowId).trans_id != offer.trans_id)
            continue;
        if (files->recvOnlineFile(msg.id, room, folder, folder, false, offer.file_path, offer.trans_id,
                                  static_cast<uint64_t>(offer.file_size), files->GetP2pCh(rowId), false) != 0)
            return false;
        return DirectEnd(client, OrvanEvent::P2P_FT_RECV).state == 1 &&
               ovtest::readFile(folder + "/direct.txt") == content;
    }
    return false;
}

// 李娜: answers each command of the parent with one line, "ok ..." or "fail ...".
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 300, peer))
        return failed;
    ClientFolders& folders = *peer.folders;
    RecordingClient* client = peer.client.get();
    std::string line;
    client->UsrMngr()->UpdateFriendList();
    const bool friends = client->waitFor(OrvanEvent::FRIEND_CHANGED, 3, kWaitMs);
    parent.send(friends ? "ok" : "fail friends");
    while (parent.read(line, 60000)) {
        std::istringstream in(line);
        std::string cmd, room, text;
        in >> cmd >> room;
        std::getline(in >> std::ws, text);
        bool ok = false;
        if (cmd == "expect") {
            ok = Arrives(*client, room, text, kZhang);
        } else if (cmd == "send") {
            const Orvan::ROOM_TYPE type =
                JidToUid(room) == 0 ? Orvan::ROOM_TYPE_GROUPCHAT : Orvan::ROOM_TYPE_CHAT;
            const size_t sent = client->count(OrvanEvent::MSG_SEND_RESULT);
            client->IMMngr()->SendTextMsg(room, type, text, {});
            ok = client->waitFor(OrvanEvent::MSG_SEND_RESULT, sent + 1, kWaitMs);
        } else if (cmd == "image") {
            ok = waitUntil(
                [&] {
                    for (const Orvan::RoomMsg& msg : client->IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX))
                        if (msg.type == 6 && ovtest::readFile(msg.text) == text)
                            return true;
                    return false;
                },
                kWaitMs);
        } else if (cmd == "file") {
            ok = ReceiveFile(*client, folders.dataFolder(), room, text);
        } else if (cmd == "direct") {
            ok = ReceiveDirectFile(*client, folders.dataFolder(), room, text);
        } else if (cmd == "signature") {
            ok = waitUntil([&] { return FriendSignature(*client, JidToUid(room)) == text; }, kWaitMs);
        } else if (cmd == "unfriend" || cmd == "befriend") {
            const int type =
                cmd == "unfriend" ? OrvanEvent::REMOVE_FRIEND_RESULT : OrvanEvent::ADD_FRIEND_RESULT;
            const size_t results = client->count(type);
            if (cmd == "unfriend")
                client->UsrMngr()->RemoveFriend(JidToUid(room));
            else
                client->UsrMngr()->AddFriend(JidToUid(room), text);
            ok = client->waitFor(type, results + 1, kWaitMs) &&
                 client->events(type)[results]->ErrorCode() == Orvan::OK;
        } else if (cmd == "friend") {
            ok =
                waitUntil([&] { return FriendSignature(*client, JidToUid(room)) != "(no friend)"; }, kWaitMs);
        } else if (cmd == "quit") {
            client->UsrMngr()->Logout(false);
            parent.send("ok");
            return 0;
        }
        parent.send(ok ? "ok" : "fail " + line);
    }
    return 4;
}

TEST(DevServerTest, seededAccountsSignInFindTheirDirectoryAndHistoryAndMessageEachOther)
{
    PlayPeerInChild(kPeerVar, RunPeer);
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    ClientFolders& folders = run.folders;
    const std::string& config = run.config;
    DevServerProcess& server = run.server;
    ChildPeer li(kPeerVar);
    std::unique_ptr<RecordingClient> zhang = StartClient();
    ASSERT_TRUE(zhang);

    // Wrong passwords and unknown numbers are refused; the seeded password signs in.
    EXPECT_EQ(Orvan::CMS_PASSWORD_WRONG, SignIn(*zhang, "13800000001", "orvan124"));
    EXPECT_EQ(Orvan::CMS_MOBILE_NOT_USER, SignIn(*zhang, "13800009999", kPassword));
    ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000001", kPassword));

    // The work server of the allocation hands out the daily-log templates.
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::LW_PULL_LOG_TPL_RESULT, 1, kWaitMs));
    const std::vector<LWCORE::DAY_TPL_ITEM> templates = zhang->LwMgr()->GetLogTpl();
    ASSERT_EQ(2u, templates.size());
    EXPECT_EQ("日报", templates[0].name);
    EXPECT_EQ(3u, templates[0].layout.size());
    EXPECT_EQ("周报", templates[1].name);

    // The organisation, the friends and the history of a chat and of a group room.
    zhang->OrgMngr()->RequestUpdateOrgData();
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::ORG_CHANGED, 1, kWaitMs));
    std::map<unsigned, std::string> orgs;
    zhang->OrgMngr()->GetMyOrgId2Name(orgs);
    ASSERT_EQ(1u, orgs.size());
    EXPECT_EQ("星河科技有限公司", orgs.begin()->second);
    std::map<unsigned, std::string> members;
    zhang->OrgMngr()->GetOrgMembers(orgs.begin()->first, members);
    EXPECT_EQ(36u, members.size());
    EXPECT_EQ("李娜", members[kLi]);

    // The seeded tasks were pulled at sign-in; one sent to the whole organisation lists its members.
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::PULL_LITEWORK, 6, kWaitMs));
    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    zhang->LwMgr()->GetWorkList(1, 20, tasks);
    ASSERT_EQ(2u, tasks.size());
    EXPECT_EQ("整理需求变更", tasks[0].title);
    LWCORE::LW_ARTICLE_DATA task;
    zhang->LwMgr()->GetLiteWorkData(9003, 1, task);
    EXPECT_EQ("完成第一版联调", task.title);
    EXPECT_EQ(kZhang, task.creatorid);
    ASSERT_EQ(37u, task.taskuids.size()); // the creator, then the organisation's members
    EXPECT_EQ(kZhang, task.taskuids[0]);
    EXPECT_EQ("<p>周五之前客户端与服务端联调通过。</p>", task.html);
    zhang->UsrMngr()->UpdateFriendList();
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::FRIEND_CHANGED, 5, kWaitMs));
    EXPECT_EQ("用户体验至上", FriendSignature(*zhang, kLi));
    const std::string chat = UidToJid(kLi);
    EXPECT_TRUE(Arrives(*zhang, chat, "好的，我把原型图也准备一下。", kLi));
    EXPECT_TRUE(Arrives(*zhang, chat, "李娜，下午三点的需求评审会别忘了。", 0));
    EXPECT_TRUE(Arrives(*zhang, GroupRoom(), "测试环境已经准备好了。", 10012));
    // 张伟 answered 王磊 and wrote first in the room: what came before his answer is read.
    const std::string wang = UidToJid(kWang);
    EXPECT_TRUE(Arrives(*zhang, wang, "张总，接口文档已经更新到最新版本了，您有空看一下。", kWang));
    EXPECT_TRUE(waitUntil([&] { return zhang->IMMngr()->GetCountOfUnreadMsgs(wang) == 0; }, kWaitMs));
    EXPECT_EQ(1, zhang->IMMngr()->GetCountOfUnreadMsgs(chat));
    EXPECT_EQ(3, zhang->IMMngr()->GetCountOfUnreadMsgs(GroupRoom()));
    EXPECT_TRUE(waitUntil(
        [&] {
            IMBusinessMngr::NameList roomMembers;
            zhang->IMMngr()->GetRoomMemberList(GroupRoom(), roomMembers);
            Orvan::RoomInfo room;
            return zhang->IMMngr()->GetRoomInfo(GroupRoom(), room) && room.active == 1 &&
                   room.name == "项目讨论组" && roomMembers.size() == 6;
        },
        kWaitMs));

    // 李娜 signs in elsewhere; the two write in their chat and in the room.
    ASSERT_EQ("ok", li.ask("setup " + config, 30000));
    const std::string me = UidToJid(kZhang);
    EXPECT_EQ("ok", li.ask("send " + me + " 收到，马上到。"));
    EXPECT_TRUE(Arrives(*zhang, chat, "收到，马上到。", kLi));
    zhang->IMMngr()->SendTextMsg(chat, Orvan::ROOM_TYPE_CHAT, "评审会改到四点。", {});
    EXPECT_EQ("ok", li.ask("expect " + me + " 评审会改到四点。"));
    zhang->IMMngr()->SendTextMsg(GroupRoom(), Orvan::ROOM_TYPE_GROUPCHAT, "联调环境已就绪。", {});
    EXPECT_EQ("ok", li.ask("expect " + GroupRoom() + " 联调环境已就绪。"));
    EXPECT_EQ("ok", li.ask("send " + GroupRoom() + " 好的，下午开始。"));
    EXPECT_TRUE(Arrives(*zhang, GroupRoom(), "好的，下午开始。", kLi));

    // A picture goes through the file server; a new signature reaches the friend.
    const std::string picture = folders.dataFolder() + "/whiteboard.jpg";
    std::ofstream(picture, std::ios::binary) << "jpeg bytes of the whiteboard";
    zhang->IMMngr()->SendImageMsg(chat, Orvan::ROOM_TYPE_CHAT, picture, {});
    EXPECT_EQ("ok", li.ask("image " + me + " jpeg bytes of the whiteboard"));
    // A file goes through the offline file server; 李娜 downloads it.
    const std::string report = folders.dataFolder() + "/周报.txt";
    const std::string words = std::string(20000, 'w') + "本周完成了登录模块";
    ovtest::writeFile(report, words);
    zhang->IMMngr()->SendFile(chat, Orvan::ROOM_TYPE_CHAT, report);
    EXPECT_EQ("ok", li.ask("file " + me + " " + words));
    // A direct file goes over a tunnel through the address and relay servers of the allocation.
    Json::Value ready;
    std::istringstream(ovtest::readFile(server.readyFile())) >> ready;
    EXPECT_EQ("127.0.0.1", zhang->FTMngr()->StunServerHost());
    EXPECT_EQ(ready["stun_port"].asInt(), zhang->FTMngr()->StunServerPort());
    const std::string direct = folders.dataFolder() + "/direct.txt";
    const std::string plan = std::string(30000, 'p') + "下周计划";
    ovtest::writeFile(direct, plan);
    OHelper::fs::stcFileInfo directInfo;
    ASSERT_TRUE(OHelper::fs::GetFileInfo(direct, directInfo));
    zhang->IMMngr()->SendP2PFile(chat, Orvan::ROOM_TYPE_CHAT, direct, directInfo);
    EXPECT_EQ("ok", li.ask("direct " + me + " " + plan));
    EXPECT_EQ(1, DirectEnd(*zhang, OrvanEvent::P2P_FT_SEND).state);
    zhang->UsrMngr()->SetMySignature("今天加班");
    EXPECT_TRUE(zhang->waitFor(OrvanEvent::SET_SIGNATURE_RESULT, 1, kWaitMs));
    EXPECT_EQ("ok", li.ask("signature " + me + " 今天加班"));

    // 李娜 ends the friendship and asks again; 张伟 accepts.
    EXPECT_EQ("ok", li.ask("unfriend " + me));
    EXPECT_TRUE(waitUntil([&] { return FriendSignature(*zhang, kLi) == "(no friend)"; }, kWaitMs));
    EXPECT_EQ("ok", li.ask("befriend " + me + " 我是李娜"));
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::FRIEND_INVITE, 1, kWaitMs));
    auto* invite = zhang->events<FriendInviteEvent>(OrvanEvent::FRIEND_INVITE)[0];
    EXPECT_EQ(kLi, invite->invite.uid);
    EXPECT_EQ("李娜", invite->invite.name);
    EXPECT_EQ("我是李娜", invite->invite.verify_info);
    zhang->UsrMngr()->AgreeAddFriend(kLi);
    EXPECT_EQ("ok", li.ask("friend " + me));
    EXPECT_TRUE(waitUntil([&] { return FriendSignature(*zhang, kLi) == "用户体验至上"; }, kWaitMs));

    // A room 张伟 creates reaches 李娜 with its first message.
    const std::string request = zhang->IMMngr()->CreateRoom("发布小组", {kLi});
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::ROOM_CREATE, 1, kWaitMs));
    auto* created = zhang->events<RoomCreateEvent>(OrvanEvent::ROOM_CREATE)[0];
    EXPECT_EQ(request, created->request_id);
    ASSERT_EQ(Orvan::OK, created->ErrorCode());
    zhang->IMMngr()->SendTextMsg(created->room_id, Orvan::ROOM_TYPE_GROUPCHAT, "新版本今晚发布。", {});
    EXPECT_EQ("ok", li.ask("expect " + created->room_id + " 新版本今晚发布。"));

    for (const auto* event : zhang->events<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT))
        EXPECT_TRUE(event->IsOK()) << event->msg_id;

    EXPECT_EQ("ok", li.ask("quit"));
    EXPECT_EQ(0, li.reap(10000));
    zhang.reset();
    EXPECT_EQ(0, server.stop());
    EXPECT_FALSE(ovtest::fileExists(server.readyFile()));
}

} // namespace

} // namespace
} // namespace dev_server_test
