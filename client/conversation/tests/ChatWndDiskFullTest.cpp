// A receiver whose disk fills while a conversation is open: what arrives then
// is shown marked as not saved, one tip names the full disk, the log names
// each failed write once there is room again, and the next sign-in brings the
// messages back from the server, which kept them, into the store.
//
// The home folder of the whole program is a small tmpfs when this process may
// mount one (root); otherwise the files of the process may not grow while the
// disk is "full" (a write limit, the same failure through the same calls).
#include "client/conversation/tests/TestChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/conversation/ChatInformBar.h"
#include "client/framework/Skin.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "testing/FileSizeLimit.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace chat_wnd_disk_full_test {

namespace {

ovtest::SignedInClient* session();

// Mounts a small tmpfs over the program's home before the client starts on it.
class SmallHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_home = session()->home();
        m_mounted =
            ::mount("tmpfs", m_home.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=48m,mode=0700") == 0;
        std::printf("home %s: %s\n", m_home.c_str(),
                    m_mounted ? "a 48 MB tmpfs"
                              : "no tmpfs (not allowed), a write limit stands for the full disk");
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_home.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& home() const { return m_home; }

private:
    std::string m_home;
    bool m_mounted = false;
};

// Registered first, so that it runs before the client's set-up and after its end.
SmallHome* const g_disk = ovtest::addEnvironment(new SmallHome);
// The IM server keeps what it routes; the core writes its log (information level).
ovtest::SignedInClient* const g_session = ovtest::SignedInClient::install([] {
    ovtest::SignedInClient::Options options;
    options.route = true;
    options.sdkLogLevel = 6;
    return options;
}());

ovtest::SignedInClient* session()
{
    return g_session;
}

const uint32_t kMe = 60401;
const uint32_t kPeer = 60402;

// The disk while it is full: a filler file that takes the tmpfs's room, or
// the process's write limit.
class FullDisk {
public:
    FullDisk()
    {
        if (!g_disk->mounted()) {
            m_limit = std::make_unique<ovtest::FileSizeLimit>(0);
            return;
        }
        m_filler = g_disk->home() + "/filler";
        std::ofstream out(m_filler, std::ios::binary);
        const std::string block(1 << 16, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    ~FullDisk()
    {
        if (!m_filler.empty())
            std::filesystem::remove(m_filler);
    }

private:
    std::string m_filler;
    std::unique_ptr<ovtest::FileSizeLimit> m_limit;
};

// Every line of the logs under the home folder that holds the text.
std::vector<std::string> logLinesWith(const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_disk->home())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
    }
    return found;
}

class ChatWndDiskFullTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
    }
    void SetUp() override
    {
        ASSERT_TRUE(account.signIn(*session(), "13600006401", kMe, "周明"));
        account.addUsers({{kPeer, "李娜"}});
        room = UidToJid(kPeer);
        account.addRoom(room, "李娜", Orvan::ROOM_TYPE_CHAT, {kPeer});
    }
    void TearDown() override
    {
        std::unique_ptr<User> gone(User::instance(false));
        session()->signOut();
    }
    // 李娜 writes: the server hands the message to the signed-in client.
    void peerWrites(const std::string& id, const std::string& text)
    {
        ovtest::XmlElement message;
        message.name = "message";
        message.attrs = {
            {"type", "chat"},       {"id", id},     {"from", room + "/pc_peer"}, {"to", UidToJid(kMe)},
            {"mime", "text/plain"}, {"ask", "true"}};
        ovtest::XmlElement body;
        body.name = "body";
        body.text = text;
        message.children.push_back(body);
        ASSERT_TRUE(session()->im().deliver(std::to_string(kMe), message));
    }
    bool stored(const std::string& id) { return account.message(id).id == id; }
    static TxBlockData* blockOf(const TestChatWnd& wnd, const std::string& id)
    {
        for (const auto& [block, data] : wnd.dataBlocks())
            if (isMsgBlockKind(data->kind) && data->msgId == id)
                return data;
        return nullptr;
    }

    ovtest::ChatAccount account;
    std::string room;
};

TEST_F(ChatWndDiskFullTest, messagesTheFullDiskTurnsAwayAreMarkedAndComeBackAtTheNextSignIn)
{
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    peerWrites("KEPT-1", "磁盘还有空间");
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.paragraphsOf("KEPT-1") == 1; }, 10000));
    ASSERT_TRUE(
        ovtest::waitFor([&] { return session()->im().unacknowledged(std::to_string(kMe)) == 0; }, 10000));

    const std::vector<std::string> lost = {"LOST-1", "LOST-2", "LOST-3"};
    // The log's lines of an earlier round of the program.
    std::map<std::string, size_t> logged;
    for (const std::string& id : lost)
        logged[id] = logLinesWith("Store message failed: " + id).size();
    {
        FullDisk full;
        for (const std::string& id : lost)
            peerWrites(id, "磁盘满了：" + id);
        for (const std::string& id : lost)
            ASSERT_TRUE(ovtest::waitFor(
                [&] {
                    const TxBlockData* data = blockOf(wnd, id);
                    return data && data->notStored;
                },
                10000))
                << id;
        EXPECT_FALSE(blockOf(wnd, "KEPT-1")->notStored);
        ChatInformBar* tip = wnd.tipBarWidget();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_EQ(1, tip->entries().size()) << "one tip, however many messages";
        EXPECT_TRUE(tip->shownText().startsWith(QStringLiteral("磁盘空间已满")))
            << tip->shownText().toStdString();
        ovtest::saveScreenshot(wnd.grab().toImage(), "chat-disk-full");
        for (const std::string& id : lost)
            EXPECT_FALSE(stored(id)) << id;
        // Not acknowledged: the server keeps them.
        EXPECT_EQ(lost.size(), session()->im().unacknowledged(std::to_string(kMe)));
    }

    // Room again: the next line of the log brings the waiting ones, each failed write named.
    peerWrites("KEPT-2", "又有空间了");
    ASSERT_TRUE(ovtest::waitFor([&] { return stored("KEPT-2"); }, 10000));
    for (const std::string& id : lost)
        EXPECT_EQ(logged[id] + 1, logLinesWith("Store message failed: " + id).size()) << id;

    // The next sign-in takes them over from the server.
    wnd.close();
    std::unique_ptr<User> gone(User::instance(false));
    session()->signOut();
    ASSERT_TRUE(account.signIn(*session(), "13600006401", kMe, "周明"));
    for (const std::string& id : lost)
        EXPECT_TRUE(ovtest::waitFor([&] { return stored(id); }, 10000)) << id;
    EXPECT_TRUE(
        ovtest::waitFor([&] { return session()->im().unacknowledged(std::to_string(kMe)) == 0; }, 10000));
}

} // namespace

} // namespace chat_wnd_disk_full_test
