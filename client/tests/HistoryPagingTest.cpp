// Paging through stored history where messages share a millisecond, in the
// three windows that page it: the chat window ("查看更多消息" above the
// messages), the mass-message history (the same link, pages of ten) and the
// history window (pages of sixty sharing their boundary message). A text and a
// picture sent together easily share a millisecond; every message shows
// exactly once, in order, and the way to older ones ends exactly with them.
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/GrpSendMsgChatBrowser.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"
#include "client/conversation/ReadGrpSendMsgWnd.h"
#include "client/conversation/SimpleChatWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/MsgMgrWnd.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace history_paging_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60951;
const int64_t kT0 = 1690000000000;

struct GroupCase {
    const char* name;
    int group;
};

// The paragraphs of that kind, by message id, top to bottom.
std::vector<std::string> idsOfKind(const QTextEdit& view, bool (*wanted)(int kind))
{
    std::vector<std::string> ids;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        const auto* data = static_cast<TxBlockData*>(b.userData());
        if (data && wanted(data->kind))
            ids.push_back(data->msgId);
    }
    return ids;
}

bool isHeader(int kind)
{
    return kind == TxDateTimeBlock;
}

// The "查看更多消息" link, when the view shows it.
TxObjectData* linkOf(const QTextEdit& view)
{
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        if (data && data->kind == TxInlineObjectBlock)
            return static_cast<TxObjectData*>(data);
    }
    return nullptr;
}

std::vector<std::string> tail(const std::vector<std::string>& ids, size_t n)
{
    return std::vector<std::string>(ids.end() - static_cast<long>(std::min(n, ids.size())), ids.end());
}

// Clicks the link, as the user does, until it goes: after each page the view
// holds the newest of ids (first, then step more each time), and the link
// stands exactly while older ones remain.
void pageByLink(QTextEdit& view, bool (*wanted)(int kind), const std::vector<std::string>& ids, size_t first,
                size_t step)
{
    for (size_t expected = first;; expected += step) {
        const std::vector<std::string> shown = idsOfKind(view, wanted);
        ASSERT_EQ(shown, tail(ids, expected));
        TxObjectData* link = linkOf(view);
        ASSERT_EQ(link != nullptr, shown.size() < ids.size()) << shown.size() << " of " << ids.size();
        if (!link)
            return;
        ASSERT_TRUE(ovtest::clickObjectButton(view, *link));
    }
}

class HistoryPagingTest : public ::testing::TestWithParam<GroupCase> {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006951", kMe, "周明"));
        // Each round of the program signs in an account whose store is new.
        massIds.clear();
    }
    static void TearDownTestSuite()
    {
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // before messages a second apart, the case's group within one
    // millisecond, then after more a second apart, each stored by store with
    // its time; the ids in the order stored, which is their order.
    static std::vector<std::string> storeRun(int before, int after,
                                             const std::function<std::string(int64_t)>& store)
    {
        std::vector<std::string> ids;
        const auto run = [&](int count, bool together) {
            const int64_t start = nextTime;
            for (int i = 0; i < count; ++i)
                ids.push_back(store(together ? start : start + 1000 * i));
            nextTime = start + 1000 * (together ? 1 : count);
        };
        run(before, false);
        run(GetParam().group, true);
        run(after, false);
        return ids;
    }
    // A single chat with a new colleague holding the run.
    static std::vector<std::string> chatRun(uint32_t peer, int before, int after)
    {
        const std::string room = IMBusinessMngr::GetRoomIdForSingleChat(peer);
        account.addUsers({{peer, "同事" + std::to_string(peer)}});
        account.addRoom(room, "同事", Orvan::ROOM_TYPE_CHAT, {peer});
        return storeRun(before, after, [&](int64_t time) {
            Orvan::RoomMsg msg;
            msg.room_id = room;
            msg.from_uid = time % 2000 ? peer : 0;
            msg.to_uid = msg.from_uid ? kMe : peer;
            msg.time = time;
            msg.text = "第" + std::to_string(++texts) + "条";
            msg.read = 1;
            return account.storeMessage(msg).id;
        });
    }

    static ovtest::ChatAccount account;
    static int64_t nextTime;
    static int texts;
    static uint32_t nextPeer;
    // Every mass message stored so far, oldest first: the history shows them all.
    static std::vector<std::string> massIds;
};

ovtest::ChatAccount HistoryPagingTest::account;
int64_t HistoryPagingTest::nextTime = kT0;
int HistoryPagingTest::texts = 0;
uint32_t HistoryPagingTest::nextPeer = kMe + 100;
std::vector<std::string> HistoryPagingTest::massIds;

// First page 30, then 20 per click: the first page ends three messages into
// the group.
TEST_P(HistoryPagingTest, chatWindowLinkPagesEveryMessageOnce)
{
    const uint32_t peer = ++nextPeer;
    const std::vector<std::string> ids = chatRun(peer, 23, 27);
    SimpleChatWnd wnd(peer);
    wnd.setAttribute(Qt::WA_DeleteOnClose, false);
    wnd.resize(720, 560);
    wnd.show();
    auto* view = wnd.findChild<ChatBrowser*>();
    ASSERT_TRUE(view);
    pageByLink(*view, isMsgBlockKind, ids, 30, 20);
    ovtest::saveScreenshot(wnd.grab().toImage(), QStringLiteral("paging-chat-%1").arg(GetParam().name));
}

// The newest five, then ten per click, over every mass room: the first page
// ends two messages into the group.
TEST_P(HistoryPagingTest, massMessageHistoryLinkPagesEveryMessageOnce)
{
    const std::vector<uint32_t> pair{kMe + 1, kMe + 2};
    const std::vector<uint32_t> trio{kMe + 1, kMe + 2, kMe + 3};
    std::vector<uint32_t> sorted = pair;
    const std::string pairRoom = IMBusinessMngr::GetRoomIdOfMassUids(sorted);
    sorted = trio;
    const std::string trioRoom = IMBusinessMngr::GetRoomIdOfMassUids(sorted);
    account.addRoom(pairRoom, std::string(), Orvan::ROOM_TYPE_MASSCHAT, pair);
    account.addRoom(trioRoom, std::string(), Orvan::ROOM_TYPE_MASSCHAT, trio);
    const std::vector<std::string> ids = storeRun(9, 3, [&](int64_t time) {
        Orvan::RoomMsg msg;
        msg.room_id = massIds.size() % 2 ? pairRoom : trioRoom;
        msg.time = time;
        msg.text = "群发" + std::to_string(++texts);
        massIds.push_back(account.storeMessage(msg).id);
        return massIds.back();
    });
    std::unique_ptr<ReadGrpSendMsgWnd> wnd(ReadGrpSendMsgWnd::instance(true));
    wnd->setAttribute(Qt::WA_DeleteOnClose, false);
    wnd->resize(640, 600);
    wnd->show();
    pageByLink(*wnd->massView(), isHeader, massIds, 5, 10);
}

// The last page first, then "上一页" until the first: the last page is the
// newest full page (61 records), which starts in the middle of the group;
// neighbouring pages share their boundary message.
TEST_P(HistoryPagingTest, historyWindowPagesShareOneBoundaryAndHoldEveryMessage)
{
    const int group = GetParam().group;
    const int lastPage = 60;                       // messages after the last page's first
    const int after = lastPage - (group + 1) / 2; // so that it starts in the group
    const int before = 90;
    const uint32_t peer = ++nextPeer;
    const std::vector<std::string> ids = chatRun(peer, before, after);
    MsgMgrWnd* wnd = MsgMgrWnd::instance(true);
    const std::unique_ptr<MsgMgrWnd> owned(wnd);
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, IMBusinessMngr::GetRoomIdForSingleChat(peer));
    wnd->show();
    auto* previous = wnd->findChild<QPushButton*>(QStringLiteral("btnPrePage"));
    ASSERT_TRUE(previous);
    std::vector<std::string> page = idsOfKind(*wnd->view(), isMsgBlockKind);
    ASSERT_EQ(page, tail(ids, static_cast<size_t>(lastPage) + 1));
    std::vector<std::string> all = page;
    for (int steps = 0; previous->isEnabled() && steps < 10; ++steps) {
        ovtest::clickOn(previous);
        const std::vector<std::string> older = idsOfKind(*wnd->view(), isMsgBlockKind);
        ASSERT_FALSE(older.empty());
        ASSERT_LE(older.size(), 61u);
        ASSERT_EQ(older.back(), all.front()) << "the boundary message is on both pages";
        all.insert(all.begin(), older.begin(), older.end() - 1);
    }
    EXPECT_EQ(all, ids);
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("paging-history-%1").arg(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Groups, HistoryPagingTest,
                         ::testing::Values(GroupCase{"one", 1}, GroupCase{"nineteen", 19},
                                           GroupCase{"twenty", 20}, GroupCase{"twentyOne", 21},
                                           GroupCase{"fortyFive", 45}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace history_paging_test
