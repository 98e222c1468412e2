// A direct transfer whose peer stops answering in the middle of the data
// without closing anything (a suspended laptop): the peer is a real client in
// a process of its own, frozen with SIGSTOP. Cancelling, signing out and
// quitting on this side all end promptly, long before the tunnel's 240 s, and
// the peer's row ends too once it runs again.
#include "core/client/UserMngr.h"
#include "core/filetransfer/tests/TunnelSides.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/wait.h>
#include <unistd.h>

namespace file_mngr_stalled_peer_test {
namespace {

using namespace tunnelsides;

const char* const kOwnAccount = "13600002101";
const char* const kPeerAccount = "13600002102";
// One chunk of a direct connection on the local network.
constexpr size_t kChunk = 3145728 - 4;

// What this side does while the peer is frozen.
enum class Action { Cancel, SignOut, Quit };

struct Case {
    const char* name;
    bool peerSends;
    Action action;
};

// The peer's case of this program, run again in a process of its own: it
// signs in under the documents folder it is given, sends (writing its offer
// into a file) or accepts the offer in the file, and writes its transfer's
// end into a file. Asked to (ORVAN_STALLED_FREEZE_AT, a percentage), it
// stops itself with SIGSTOP once its transfer has come that far, in the
// report of a chunk, which follows that chunk's answer.
TEST(FileMngrStalledPeer, playsThePeer)
{
    const std::string role = envOf("ORVAN_STALLED_ROLE");
    if (role.empty())
        GTEST_SKIP() << "the frozen peer of FileMngrStalledPeerTest";
    ovtest::FakeCmsServer cms;
    ClientFolders folders(cms.url());
    DocumentsDir() = envOf("ORVAN_STALLED_DOCS");
    const std::string freezeAt = envOf("ORVAN_STALLED_FREEZE_AT");
    std::atomic<bool> frozen{false};
    Side side(kPeerAccount, 2102, std::stoi(envOf("ORVAN_STALLED_STUN")), [&](Side&, const OrvanEvent& e) {
        const Orvan::P2PFtInfo* info = nullptr;
        if (e.Type() == OrvanEvent::P2P_FT_SEND)
            info = &static_cast<const P2PFtSendEvent&>(e).info;
        else if (e.Type() == OrvanEvent::P2P_FT_RECV)
            info = &static_cast<const P2PFtRecvEvent&>(e).info;
        const bool running = info && (info->state == 11 || info->state == 21);
        if (!freezeAt.empty() && running && info->percent >= std::stod(freezeAt) && !frozen.exchange(true))
            std::raise(SIGSTOP);
    });
    const std::string msgId = envOf("ORVAN_STALLED_MSG");
    const std::string offerFile = envOf("ORVAN_STALLED_OFFER");
    Orvan::P2PFtInfo end;
    if (role == "send") {
        ASSERT_NE(side.offerThroughFile(kRoomOfB, msgId, envOf("ORVAN_STALLED_FILE"), offerFile), "");
        end = side.sendEnd();
    } else {
        ASSERT_NE(side.acceptFromFile(kRoomOfB, msgId, offerFile, envOf("ORVAN_STALLED_TARGET")), "");
        end = side.recvEnd();
    }
    writeAll(envOf("ORVAN_STALLED_END") + ".new", std::to_string(end.state) + " " + std::to_string(end.error),
             1);
    std::rename((envOf("ORVAN_STALLED_END") + ".new").c_str(), envOf("ORVAN_STALLED_END").c_str());
}

class FileMngrStalledPeerTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { stun.setTurn("127.0.0.1", relay.port()); }

    // This program again, as the peer with that role.
    pid_t startPeer(const std::string& role)
    {
        return peerprocess::startSelf(
            "FileMngrStalledPeer.*",
            {"ORVAN_STALLED_ROLE=" + role, "ORVAN_STALLED_DOCS=" + peerDocs.path(),
             "ORVAN_STALLED_STUN=" + std::to_string(stun.port()), "ORVAN_STALLED_MSG=" + std::string("PM"),
             "ORVAN_STALLED_OFFER=" + work.file("offer"), "ORVAN_STALLED_FILE=" + work.file("peer.bin"),
             "ORVAN_STALLED_TARGET=" + peerTarget, "ORVAN_STALLED_END=" + work.file("end"),
             "ORVAN_STALLED_FREEZE_AT=25"});
    }

    ovtest::FakeRelayServer relay;
    ovtest::FakeStunServer stun;
    ovtest::FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    ovtest::TempDir work;
    ovtest::TempDir peerDocs;
    const std::string peerTarget = work.file("peer-in");
    const std::string ownTarget = work.file("in");
};

TEST_P(FileMngrStalledPeerTest, endsPromptlyAndThePeerEndsOnceItRunsAgain)
{
    const Case& c = GetParam();
    ASSERT_TRUE(p2pfile::makeFolder(peerTarget, false));
    ASSERT_TRUE(p2pfile::makeFolder(ownTarget, false));
    // Far more data than the frozen peer's socket buffers take.
    const std::string bytes = pattern(8 * kChunk);
    writeAll(work.file(c.peerSends ? "peer.bin" : "own.bin"), bytes, 1);
    pid_t peer = -1;
    auto own = std::make_unique<Side>(kOwnAccount, 2101, stun.port(), [](Side&, const OrvanEvent&) {});
    // Signed in, as a sign-out finds the account.
    own->client->DataModel()->SetLoginState(4);
    std::string transId;
    const bool ownSends = !c.peerSends;
    if (ownSends) {
        transId = own->offerThroughFile(kRoomOfA, "OM", work.file("own.bin"), work.file("offer"));
        ASSERT_NE(transId, "");
        peer = startPeer("recv");
    } else {
        peer = startPeer("send");
        ASSERT_TRUE(ovtest::eventually([&] { return exists(work.file("offer")); }, 60000));
        transId = own->acceptFromFile(kRoomOfA, "OM", work.file("offer"), ownTarget);
        ASSERT_NE(transId, "");
    }
    ASSERT_GT(peer, 0);
    // The peer stops itself a quarter of the way: as receiver once it has
    // answered a chunk, as sender once it has its answer. This side is then
    // blocked on it for good, past its last look at a cancel: as sender once
    // it has read the chunk after the last one answered.
    int status = 0;
    ASSERT_EQ(waitpid(peer, &status, WUNTRACED), peer);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    if (ownSends) {
        ASSERT_TRUE(ovtest::eventually(
            [&] {
                return peerprocess::openFileOffset(getpid(), work.file("own.bin")) >
                       peerprocess::partialSize(peerTarget);
            },
            60000));
    }

    // Bounded far below the 240 s a stalled tunnel waits: what the user does
    // returns, and this side's transfer has ended cancelled.
    const int ownEnd = ownSends ? 12 : 22;
    std::future<void> done = std::async(std::launch::async, [&] {
        switch (c.action) {
        case Action::Cancel:
            own->files->CancelOnLine(transId, "OM", ownSends, kRoomOfA);
            ovtest::eventually([&] { return own->rowOf("OM").finished == ownEnd; }, 120000);
            break;
        case Action::SignOut:
            own->client->UsrMngr()->Logout(true);
            break;
        case Action::Quit:
            own->client->CloseAccount();
            own.reset();
            break;
        }
    });
    const bool prompt = done.wait_for(ovtest::scaled(std::chrono::seconds(10))) == std::future_status::ready;
    EXPECT_TRUE(prompt) << "still waiting for the frozen peer";
    ::kill(peer, SIGCONT);
    done.wait();
    // Ended cancelled in its own account, also when that has closed since.
    MsgDB store;
    ASSERT_TRUE(store.Open(folders.accountFolder(kOwnAccount) + "/1002.db3"));
    Orvan::FileInfo row;
    store.GetFileInfoByMsgId("OM", row);
    EXPECT_EQ(row.finished, ownEnd);
    EXPECT_EQ(row.error_type, -108);
    store.CloseDB();

    // The peer, running again, ends failed (its row no longer under way).
    ASSERT_TRUE(ovtest::eventually([&] { return exists(work.file("end")); }, 120000));
    const std::string peerEnd = readAll(work.file("end"));
    EXPECT_EQ(peerEnd.substr(0, 3), c.peerSends ? "12 " : "22 ") << peerEnd;
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nothing of the file stayed with its receiver.
    EXPECT_EQ(entriesOf(c.peerSends ? ownTarget : peerTarget), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, FileMngrStalledPeerTest,
                         ::testing::Values(Case{"frozenReceiverCancelHere", false, Action::Cancel},
                                           Case{"frozenSenderCancelHere", true, Action::Cancel},
                                           Case{"frozenReceiverSignOutHere", false, Action::SignOut},
                                           Case{"frozenSenderSignOutHere", true, Action::SignOut},
                                           Case{"frozenReceiverQuitHere", false, Action::Quit},
                                           Case{"frozenSenderQuitHere", true, Action::Quit}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace file_mngr_stalled_peer_test
