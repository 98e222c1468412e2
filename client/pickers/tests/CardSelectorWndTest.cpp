// The card picker on the development stack: six cards at most, one row per
// person whose card kind follows the source clicked last, and OK fetching the
// profiles (asking again after a failed fetch), sending the cards to the IM
// server, writing them into the open conversation window and the session row.
#include "client/pickers/CardSelectorWnd.h"

#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/cms/HeldCmsReply.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QPushButton>
#include <QTest>

#include <memory>

namespace card_selector_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::clickFriend;
using ovtest::ContactsFixture;
using ovtest::counterText;
using ovtest::pickedUids;

// Installed during static initialisation, so the fixture is in place before main runs the tests.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;
const uint32_t kLiuYang = ContactsFixture::kLiuYang;
const uint32_t kChenJing = ContactsFixture::kChenJing;
const uint32_t kZhaoMin = 10007;
// Group ids in the organisation tree: kRd is 研发中心 and kClient, below it, 客户端组; the path from the
// root through both gives the org_info expected in the second test.
const uint32_t kRd = 1002, kClient = 1022;

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

class CardSelectorWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The session model is made here because the tests later reach it with instance(false),
        // which does not ask for a new one.
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
        SessionModel::instance(true);
    }
    // Drops the boxes and answers of the previous test, so that askedBoxes starts from an empty
    // list.
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }
    // One test signs the user out; resetting the flag here also covers a test that an ASSERT ends
    // early.
    void TearDown() override { User::instance(false)->loggedIn = true; }

    std::unique_ptr<CardSelectorWnd> make(const std::string& roomId)
    {
        auto wnd = std::make_unique<CardSelectorWnd>(nullptr, roomId);
        // The unique_ptr owns the window. If closing freed it as well, it would be deleted twice,
        // and the checks of isVisible after OK would read a dead object.
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->show();
        return wnd;
    }
    // Opens the groups along the path from the organisation and returns the last one's row.
    static QTreeWidgetItem* openPath(CardSelectorWnd* wnd, std::initializer_list<uint32_t> groups)
    {
        auto* tree = childOf<QTreeWidget>(wnd, "treeOrg");
        QTreeWidgetItem* row = nullptr;
        // Each step looks for the group below the row found by the step before, starting at the
        // top of the tree with a null row. A missing group fails the test and gives null.
        for (uint32_t group : groups) {
            row = ovtest::treeRow(tree, row, group, true);
            EXPECT_TRUE(row) << group;
            if (!row)
                return nullptr;
            // Only a collapsed group is clicked, so the path can be walked again while its groups
            // are open.
            if (!row->isExpanded())
                emit tree->itemClicked(row, 0);
        }
        return row;
    }
    static void clickMember(CardSelectorWnd* wnd, QTreeWidgetItem* group, uint32_t uid)
    {
        QTreeWidgetItem* member = ovtest::treeRow(childOf<QTreeWidget>(wnd, "treeOrg"), group, uid, false);
        // ASSERT leaves only this helper, not the test that called it; the failure is recorded and
        // the test goes on.
        ASSERT_TRUE(member) << uid;
        emit childOf<QTreeWidget>(wnd, "treeOrg")->itemClicked(member, 0);
    }
    static int cardKindOf(CardSelectorWnd* wnd, uint32_t uid)
    {
        QListWidgetItem* row = ovtest::listRow(childOf<QListWidget>(wnd, "listInvited"), uid);
        // -1 stands for no row at all, so a missing person cannot pass for one with a card kind.
        return row ? row->data(ContactPickerWnd::CardKindRole).toInt() : -1;
    }
    static bool imReceivedMessage(const std::string& msgId)
    {
        for (const ovtest::XmlElement& m : contacts->stack().im().receivedNamed("message")) {
            if (m.attr("id") == msgId)
                return true;
        }
        return false;
    }
};

// Five friends and one organisation member fill the limit of six. The seventh person is refused
// with a message box, while a click on someone already picked only changes the kind of the
// existing row and so works at the limit.
TEST_F(CardSelectorWndTest, aSeventhPickIsRefusedWhileSwitchingTheKindOfAPickedPersonStillWorks)
{
    auto wnd = make(ContactsFixture::singleChat(kLiNa));
    EXPECT_EQ(wnd->windowTitle(), "选择要发送的名片");
    EXPECT_EQ(counterText(wnd.get()), "已选人数：0/6");
    EXPECT_FALSE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
    for (uint32_t uid : {kLiNa, kWangLei, kLiuYang, kChenJing, kZhaoMin})
        clickFriend(wnd.get(), uid);
    QTreeWidgetItem* client = openPath(wnd.get(), {ContactsFixture::kRootGroup, kRd, kClient});
    ASSERT_TRUE(client);
    clickMember(wnd.get(), client, 10010); // 吴婷, an organisation card
    EXPECT_EQ(counterText(wnd.get()), "已选人数：6/6");
    EXPECT_TRUE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());

    // The box comes up while the click is being handled, so its answer has to be queued first.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    clickMember(wnd.get(), client, 10011); // 徐明
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|已经达到最大人数"});
    EXPECT_EQ(pickedUids(wnd.get()).size(), 6u);

    // 王磊 picked as a friend, then in the tree: one row, now an organisation card.
    EXPECT_EQ(cardKindOf(wnd.get(), kWangLei), CardSelectorWnd::FriendCard);
    clickMember(wnd.get(), client, kWangLei);
    // 王磊 keeps the second place he got as a friend: the row is changed, not removed and added at
    // the end.
    EXPECT_EQ(pickedUids(wnd.get()),
              (std::vector<uint32_t>{kLiNa, kWangLei, kLiuYang, kChenJing, kZhaoMin, 10010}));
    EXPECT_EQ(cardKindOf(wnd.get(), kWangLei), CardSelectorWnd::OrgCard);
    EXPECT_EQ(ovtest::listRow(childOf<QListWidget>(wnd.get(), "listInvited"), kWangLei)
                  ->data(ContactPickerWnd::OrgGroupRole)
                  .toUInt(),
              kClient);
    ovtest::saveScreenshot(wnd->grab().toImage(), "card-selector");
    // The tree row again removes him; the friend list no longer shows him picked.
    clickMember(wnd.get(), client, kWangLei);
    EXPECT_EQ(pickedUids(wnd.get()).size(), 5u);
    EXPECT_EQ(counterText(wnd.get()), "已选人数：5/6");
    // Still the one box of the refused seventh pick: neither the change of kind nor the removal
    // asked anything.
    EXPECT_EQ(askedBoxes().size(), 1);
}

// Sends three cards in one go, one for each way of picking: 王磊 from the tree, 陈静 from the friend
// list and 吴婷 from the search. The open window must get them in that order, and the stored
// messages, the cards behind them and the IM server are then checked by the ids which the
// recording window collected.
TEST_F(CardSelectorWndTest, okSendsEachCardWithTheGroupPathAndWritesItIntoTheOpenWindow)
{
    ovtest::ChatOpenerRecorder openers;
    const std::string room = ContactsFixture::singleChat(kLiNa);
    ovtest::RecordingChatWnd chat(Orvan::ROOM_TYPE_CHAT);
    // Registers the recording window as the open one of this room; the picker then writes the
    // cards into it.
    openers.openWindows[room] = &chat;
    auto wnd = make(room);
    QTreeWidgetItem* client = openPath(wnd.get(), {ContactsFixture::kRootGroup, kRd, kClient});
    ASSERT_TRUE(client);
    clickMember(wnd.get(), client, kWangLei);
    clickFriend(wnd.get(), kChenJing);
    // A member found by the search: an organisation card without a group.
    ovtest::searchFor(wnd.get(), "吴婷");
    const QModelIndex found = ovtest::searchResult(wnd.get(), kSearchMember, 10010);
    ASSERT_TRUE(found.isValid());
    wnd->slotSearchItemClicked(found);

    {
        // The profiles come from the management server, off the GUI thread.
        ovtest::HeldCmsReply held(contacts->stack().cms(), 11000, 511);
        QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnMainOK"), Qt::LeftButton);
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_FALSE(childOf<QPushButton>(wnd.get(), "btnMainOK")->isEnabled());
        EXPECT_TRUE(ovtest::waitFor([&] { return held.arrived(); }, 10000));
        EXPECT_FALSE(held.answered()) << "the window did not wait for the server";
    }
    ASSERT_TRUE(ovtest::waitFor([&] { return !wnd->isVisible(); }, 10000));
    EXPECT_EQ(chat.calls,
              (QStringList{"card 10003 王磊 timed", "card 10005 陈静 timed", "card 10010 吴婷 timed"}));
    ASSERT_EQ(chat.msgIds.size(), 3u);

    Orvan::RoomMsg msg;
    ASSERT_TRUE(im()->GetRoomMsg(chat.msgIds[0], msg));
    EXPECT_EQ(msg.type, 4);
    EXPECT_EQ(msg.room_id, room);
    Orvan::OrgCard org;
    // The text of a card message is the id of the stored card. Message type 4 refers to an
    // organisation card, type 3 to a user card, and each has its own getter.
    ASSERT_TRUE(im()->GetOrgCard(std::stoi(msg.text), org));
    EXPECT_EQ(org.uid, kWangLei);
    EXPECT_EQ(org.org_info, "星河科技有限公司/研发中心/客户端组");
    EXPECT_EQ(org.position, "高级软件工程师");
    EXPECT_EQ(org.mobile, "13800000003");
    EXPECT_EQ(org.member_state, 1);
    ASSERT_TRUE(im()->GetRoomMsg(chat.msgIds[1], msg));
    EXPECT_EQ(msg.type, 3);
    Orvan::UserCard user;
    ASSERT_TRUE(im()->GetUserCard(std::stoi(msg.text), user));
    EXPECT_EQ(user.uid, kChenJing);
    EXPECT_EQ(user.mobile, "13912340005");
    ASSERT_TRUE(im()->GetRoomMsg(chat.msgIds[2], msg));
    ASSERT_TRUE(im()->GetOrgCard(std::stoi(msg.text), org));
    // A search hit carries no group, so there is no path and no position to send, although the
    // person does belong to a group in the tree.
    EXPECT_EQ(org.org_info, "");
    EXPECT_EQ(org.position, "");

    // The messages reach the server after the window has closed, so their arrival is waited for
    // rather than checked at once.
    EXPECT_TRUE(ovtest::waitUntil([&] {
        return imReceivedMessage(chat.msgIds[0]) && imReceivedMessage(chat.msgIds[1]) &&
               imReceivedMessage(chat.msgIds[2]);
    }));
    const SessionData* session = SessionModel::instance(false)->findSession(room);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->msgType, 3);
    EXPECT_TRUE(askedBoxes().isEmpty());
}

// Fails one profile request in each of two rounds. Answer 1 fetches again and both cards go out
// after a single question; answer 2 skips the fetch and sends the card from stored data, which is
// why the name is still filled in.
TEST_F(CardSelectorWndTest, aFailedProfileFetchIsAskedAboutAndRetriedOrSkipped)
{
    ovtest::ChatOpenerRecorder openers;
    const std::string room = ContactsFixture::singleChat(kWangLei);
    ovtest::RecordingChatWnd chat(Orvan::ROOM_TYPE_CHAT);
    openers.openWindows[room] = &chat;
    const char kQuestion[] = "提示|获取成员最新名片信息失败，是否重新获取？";

    // OK: every profile is fetched again, then the cards go.
    auto retried = make(room);
    clickFriend(retried.get(), kLiNa);
    clickFriend(retried.get(), kLiuYang);
    contacts->stack().failNextCms(11000, 511);
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QTest::mouseClick(childOf<QPushButton>(retried.get(), "btnMainOK"), Qt::LeftButton);
    ASSERT_TRUE(ovtest::waitFor([&] { return !retried->isVisible(); }, 10000));
    EXPECT_EQ(askedBoxes(), QStringList{kQuestion});
    EXPECT_EQ(chat.calls, (QStringList{"card 10002 李娜 timed", "card 10004 刘洋 timed"}));

    // Cancel: the card goes with what the store knew.
    MsgBoxAnswerer::instance().clear();
    // Only the calls are emptied. The message ids of the first round stay in the recorder, so the
    // second round reads its own id from the back of the list.
    chat.calls.clear();
    auto skipped = make(room);
    clickFriend(skipped.get(), kLiNa);
    contacts->stack().failNextCms(11000, 511);
    MsgBoxAnswerer::instance().setNextAnswer(2);
    QTest::mouseClick(childOf<QPushButton>(skipped.get(), "btnMainOK"), Qt::LeftButton);
    ASSERT_TRUE(ovtest::waitFor([&] { return !skipped->isVisible(); }, 10000));
    EXPECT_EQ(askedBoxes(), QStringList{kQuestion});
    EXPECT_EQ(chat.calls, QStringList{"card 10002 李娜 timed"});
    Orvan::RoomMsg msg;
    Orvan::UserCard card;
    ASSERT_TRUE(im()->GetRoomMsg(chat.msgIds.back(), msg));
    ASSERT_TRUE(im()->GetUserCard(std::stoi(msg.text), card));
    EXPECT_EQ(card.name, "李娜");
}

// No window is registered for the room, so the picker cannot take the room type from one; the
// server must still receive a groupchat message. Before that, OK while signed out shows a box and
// leaves the window and its picks as they were, so the same window can send after signing in.
TEST_F(CardSelectorWndTest, withoutAnOpenWindowTheStoredRoomTypeIsUsedAndOfflineOkKeepsThePicks)
{
    ovtest::ChatOpenerRecorder openers;
    const std::string room = ContactsFixture::groupRoom("xiangmu");
    auto wnd = make(room);
    clickFriend(wnd.get(), kZhaoMin);
    User::instance(false)->loggedIn = false;
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnMainOK"), Qt::LeftButton);
    EXPECT_EQ(askedBoxes(), QStringList{"提示|您的Orvan处于离线状态，请登录后再使用。"});
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(pickedUids(wnd.get()), std::vector<uint32_t>{kZhaoMin});

    User::instance(false)->loggedIn = true;
    // Messages of earlier tests are still in the server's list. Counting them first lets the loop
    // below look only at what this OK sent.
    const size_t before = contacts->stack().im().receivedNamed("message").size();
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnMainOK"), Qt::LeftButton);
    EXPECT_TRUE(ovtest::waitFor([&] { return !wnd->isVisible(); }, 10000));
    ASSERT_TRUE(ovtest::waitUntil([&] {
        const auto messages = contacts->stack().im().receivedNamed("message");
        for (size_t i = before; i < messages.size(); ++i) {
            if (messages[i].attr("to") == room && messages[i].attr("type") == "groupchat")
                return true;
        }
        return false;
    }));
    Orvan::RoomMsg latest;
    ASSERT_TRUE(im()->GetLatestMsg(room, latest));
    EXPECT_EQ(latest.type, 3);
}

} // namespace

} // namespace card_selector_wnd_test
