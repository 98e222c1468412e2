/*
 * Gives the development-server tests a server process, a client signed in here and a second client
 * that a child process plays, driven by text lines. The child goes through PlayPeerInChild,
 * StartPeer and ServePeer in that order. StartPeer reports only a failed sign-in to the parent;
 * the answer to a "setup" that worked is the first "ok" of ServePeer. The other helpers poll
 * recorded events, the login state or stored messages until a wait runs out.
 */
#include "testing/devserver/tests/DevClientSupport.h"

#include "core/client/UserMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"
#include "testing/asyncnet/Polling.h"

#include <unistd.h>

using namespace clienttest;

namespace devtest {

const char kPassword[] = "orvan123";

// Members are initialised in their declared order, so folders must stay declared before config,
// and state and config before server. Destruction runs the other way: the server goes before its
// folders.
ServerRun::ServerRun(std::vector<std::string> arguments)
    : config(folders.program.file("config/app.cfg")), server(state.path(), config, std::move(arguments))
{}

void PlayPeerInChild(const char* var, int (*run)(ovtest::LineChannel& parent))
{
    if (!ovtest::ChildPeer::IsPeer(var))
        return;
    // _exit skips destructors and exit handlers, so the child never runs on into the parent's test
    // body.
    ovtest::LineChannel parent = ovtest::ChildPeer::ParentChannel();
    ::_exit(run(parent));
}

int StartPeer(ovtest::LineChannel& parent, int replyWaitMs, Peer& peer,
              std::function<void(const OrvanEvent&)> onEvent)
{
    std::string line;
    // "setup /tmp/a.cfg" yields "/tmp/a.cfg" from position 6. Another line, or none within the
    // wait, ends the peer without an answer.
    if (!parent.read(line, 20000) || line.compare(0, 6, "setup ") != 0)
        return 2;
    peer.folders = std::make_unique<ClientFolders>("unset");
    ovtest::writeFile(peer.folders->program.file("config/app.cfg"), ovtest::readFile(line.substr(6)));
    peer.client = StartClient(replyWaitMs);
    // Set before the sign-in, so the hook also sees the events the sign-in raises.
    if (peer.client)
        peer.client->onEvent = std::move(onEvent);
    if (!peer.client || SignIn(*peer.client, "13800000002", kPassword) != Orvan::OK) {
        parent.send("fail sign-in");
        return 3;
    }
    return 0;
}

int ServePeer(ovtest::LineChannel& parent, Peer& peer,
              const std::function<std::string(const std::string& line)>& answer)
{
    std::string line;
    parent.send("ok");
    // The wait starts anew for each line, so it bounds the parent's silence and not the whole
    // test.
    while (parent.read(line, 120000)) {
        if (line == "quit") {
            peer.client->UsrMngr()->Logout(false);
            parent.send("ok");
            return 0;
        }
        const std::string reply = answer(line);
        parent.send(reply.empty() ? "fail " + line : reply);
    }
    return 4;
}

std::string ServerRun::log() const
{
    return ovtest::readFile(state.file("devserver.log"));
}

std::unique_ptr<RecordingClient> StartClient(int replyWaitMs)
{
    auto client = std::make_unique<RecordingClient>(TestPaths());
    IMClientSettings settings = FastImSettings();
    settings.tlsServerName.clear();
    IMClient::Instance()->SetSettings(settings);
    if (!client->Init(1, 0, 0))
        return nullptr;
    client->IMMngr()->SetReplyWaitMs(replyWaitMs);
    return client;
}

int SuccessfulLogins(RecordingClient& client)
{
    int count = 0;
    for (auto* event : client.events(OrvanEvent::LOGIN_RESULT))
        count += event->ErrorCode() == Orvan::OK ? 1 : 0;
    return count;
}

bool HoldsText(RecordingClient& client, const std::string& room, const std::string& text)
{
    for (const Orvan::RoomMsg& msg : client.IMMngr()->GetMsgsTimePeriod(room, 0, INT64_MAX))
        if (msg.text == text)
            return true;
    return false;
}

bool SendTaken(RecordingClient& client, const std::string& room, const std::string& text)
{
    const std::string id = client.IMMngr()->SendTextMsg(room, Orvan::ROOM_TYPE_CHAT, text, {}).first;
    Orvan::RoomMsg msg;
    // A message that never shows 0 uses up the whole wait before this gives false.
    return ovtest::waitUntil([&] { return client.IMMngr()->GetRoomMsg(id, msg) && msg.read == 0; }, 30000);
}

Orvan::ERROR_CODE SignIn(RecordingClient& client, const std::string& mobile, const std::string& password)
{
    // Counted before the login starts, so a quick result can't pass for an earlier one. With one
    // earlier result, the wait is for two and index 1 is read.
    const size_t before = client.count(OrvanEvent::LOGIN_RESULT);
    client.SetAccount(mobile);
    client.SetPassword(password);
    client.UsrMngr()->LoginByPassword();
    if (!client.waitFor(OrvanEvent::LOGIN_RESULT, before + 1, kWaitMs))
        return Orvan::REQUEST_ERR;
    const Orvan::ERROR_CODE result = client.events(OrvanEvent::LOGIN_RESULT)[before]->ErrorCode();
    // An OK result alone isn't enough: callers go on once the login state is 4 too. A refused
    // login returns its own code without this wait.
    if (result == Orvan::OK &&
        !ovtest::waitUntil([&] { return client.DataModel()->GetLoginState() == 4; }, kWaitMs))
        return Orvan::REQUEST_ERR;
    return result;
}

Orvan::P2PFtInfo DirectEnd(RecordingClient& client, int type, const std::string& msgId, int timeoutMs)
{
    Orvan::P2PFtInfo end;
    ovtest::waitUntil(
        [&] {
            // Each poll scans from the first recorded event, so progress such as state 21 is
            // passed over and the earliest end wins. A type other than P2P_FT_SEND is cast to the
            // receive event, so only those two kinds may be passed.
            for (const OrvanEvent* e : client.events(type)) {
                const Orvan::P2PFtInfo& info =
                    type == OrvanEvent::P2P_FT_SEND
                        ? static_cast<const Orvan::P2PFtInfo&>(static_cast<const P2PFtSendEvent*>(e)->info)
                        : static_cast<const Orvan::P2PFtInfo&>(static_cast<const P2PFtRecvEvent*>(e)->info);
                if ((msgId.empty() || info.msg_id == msgId) &&
                    (info.state == 1 || info.state == 12 || info.state == 22)) {
                    end = info;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return end;
}

} // namespace devtest
