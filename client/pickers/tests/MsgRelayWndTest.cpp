// The forwarding picker on the development stack: conversations and people
// as targets, six at most; OK forwarding texts, cards, bulletins and files
// to the IM server, through an open window where there is one, refreshing
// the session rows and ending with its result box.
#include "client/pickers/MsgRelayWnd.h"

#include "client/app/ShellWindows.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/CppStanza.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/im/FakeImServer.h"

#include "common/util/OHelperFile.h"

#include <QPushButton>
#include <QTest>

namespace msg_relay_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::ContactsFixture;
using ovtest::counterText;

// Runs during static initialization, before the first test starts, so every test here reaches the
// same development stack and IM server through this pointer. Messages therefore pile up on the
// server from test to test, which is why the tests count from a baseline.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;
const uint32_t kLiuYang = ContactsFixture::kLiuYang;
const uint32_t kChenJing = ContactsFixture::kChenJing;
const uint32_t kZhaoMin = 10007;
// Expected boxes are written as title, a bar, then text, the form askedBoxes() gives them in.
const char kDone[] = "转发|转发成功";
const char kGone[] = "转发|此文件不存在，可能被删除或者被移动到其它位置。";
const char kMsgGone[] = "转发|此消息不存在，可能已被删除。";

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// Each test gets a freshly shown picker, and the result boxes are answered by MsgBoxAnswerer
// instead of a person. Sent messages are observed at three places: the recording chat windows, the
// fake IM server and the session rows.
class MsgRelayWndTest : public ::testing::Test {
protected:
    // Runs once for the whole fixture, so the skin, the signed-in user and the session model exist
    // before SetUp creates the first picker.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
        SessionModel::instance(true);
    }
    void SetUp() override
    {
        // The answerer is shared by the process; without this, boxes from an earlier test would
        // show up in the exact list comparisons.
        MsgBoxAnswerer::instance().clear();
        wnd = MsgRelayWnd::instance(true);
        wnd->show();
    }
    void TearDown() override
    {
        User::instance(false)->loggedIn = true;
        // After an OK the window may already have closed and been deleted, and the QPointer is
        // then null.
        if (!wnd.isNull())
            wnd->close();
        // Waits because the picker may be freed only after close() has returned. The next SetUp
        // relies on it: instance(true) hands back an existing window rather than a new one.
        EXPECT_TRUE(ovtest::waitUntil([this] { return ovtest::deleted(wnd); }));
        EXPECT_EQ(MsgRelayWnd::instance(false), nullptr);
    }

    // The window closed by the last OK freed, a new one shown.
    void reopen()
    {
        // A timeout ends this helper only, not the calling test. A new picker must not be
        // requested while the old one lives, since instance(true) would return the old one.
        ASSERT_TRUE(ovtest::waitUntil([this] { return ovtest::deleted(wnd); }));
        wnd = MsgRelayWnd::instance(true);
        wnd->show();
    }
    // Walks the recent list and returns the first row whose RoomIdRole equals the id. With no
    // match it records a failure and returns null without stopping the test.
    QListWidgetItem* recentRoom(const std::string& roomId)
    {
        auto* recent = childOf<QListWidget>(wnd, "listRecently");
        for (int i = 0; i < recent->count(); ++i) {
            if (recent->item(i)->data(ContactPickerWnd::RoomIdRole).toString().toStdString() == roomId)
                return recent->item(i);
        }
        ADD_FAILURE() << "no recent row of " << roomId;
        return nullptr;
    }
    void clickRecent(QListWidgetItem* row)
    {
        // Emits the list's signal directly, so the row need not be scrolled into view or have a
        // position on screen.
        emit childOf<QListWidget>(wnd, "listRecently")->itemClicked(row);
    }
    void clickFriend(uint32_t uid)
    {
        auto* list = childOf<QListWidget>(wnd, "listFriend");
        emit list->itemClicked(ovtest::listRow(list, uid));
    }
    void confirm(int answer = 1)
    {
        // The answer has to be set before the click: the result box is raised while the click is
        // handled, and the tests read askedBoxes() as soon as this returns.
        MsgBoxAnswerer::instance().setNextAnswer(answer);
        QTest::mouseClick(childOf<QPushButton>(wnd, "btnMainOK"), Qt::LeftButton);
    }
    // Messages the IM server received, from the index on, addressed to the room.
    static std::vector<ovtest::XmlElement> messagesTo(const std::string& roomId, size_t from)
    {
        std::vector<ovtest::XmlElement> out;
        const auto all = contacts->stack().im().receivedNamed("message");
        // Start from a messageCount() taken before the OK to see only what that OK sent. With 5
        // messages before and 7 now, indexes 5 and 6 are looked at.
        for (size_t i = from; i < all.size(); ++i) {
            // rfind with position 0 is a starts-with test, so an address that carries more text
            // after the room id still counts.
            if (all[i].attr("to").rfind(roomId, 0) == 0)
                out.push_back(all[i]);
        }
        return out;
    }
    static size_t messageCount() { return contacts->stack().im().receivedNamed("message").size(); }
    static std::string latestId(const std::string& roomId)
    {
        Orvan::RoomMsg msg;
        // A failed lookup is recorded but does not stop the test; the id returned is then whatever
        // msg was built with.
        EXPECT_TRUE(im()->GetLatestMsg(roomId, msg)) << roomId;
        return msg.id;
    }
    static const SessionData* session(const std::string& roomId)
    {
        // Looked up anew for each check, so that the row is read as it stands after the
        // forwarding.
        return SessionModel::instance(false)->findSession(roomId);
    }

    // Becomes null by itself when the window is deleted, which is what the waits in TearDown and
    // reopen() look for.
    QPointer<MsgRelayWnd> wnd;
};

TEST_F(MsgRelayWndTest, picksConversationsAndPeopleUpToSixAndRefusesTheSeventh)
{
    EXPECT_EQ(wnd->windowTitle(), "转发");
    EXPECT_EQ(childOf<QPushButton>(wnd, "btnMainOK")->text(), "转发");
    EXPECT_EQ(counterText(wnd), "已选会话：0/6");
    // Asking to create while a picker is open returns the open one.
    EXPECT_EQ(MsgRelayWnd::instance(true), wnd.data());

    // A single chat of the recent list is its person: picked there, he is
    // marked everywhere, and picked again elsewhere his one row goes.
    QListWidgetItem* liNa = ovtest::listRow(childOf<QListWidget>(wnd, "listRecently"), kLiNa);
    ASSERT_TRUE(liNa);
    EXPECT_EQ(liNa->data(ContactPickerWnd::KindRole).toInt(), 0);
    clickRecent(liNa);
    EXPECT_EQ(ovtest::pickedUids(wnd), std::vector<uint32_t>{kLiNa});
    clickFriend(kLiNa);
    EXPECT_TRUE(ovtest::pickedUids(wnd).empty());

    QListWidgetItem* xiangmu = recentRoom(ContactsFixture::groupRoom("xiangmu"));
    QListWidgetItem* device = recentRoom(IMBusinessMngr::GetMyDeviceRoom());
    ASSERT_TRUE(xiangmu && device);
    EXPECT_EQ(xiangmu->data(ContactPickerWnd::KindRole).toInt(), 2);
    EXPECT_EQ(device->data(ContactPickerWnd::KindRole).toInt(), 4);
    clickRecent(xiangmu);
    clickRecent(recentRoom(ContactsFixture::groupRoom("wucan")));
    clickRecent(device);
    // Three rooms and three people fill the six places; 李娜 counts anew because the second click
    // above removed her.
    for (uint32_t uid : {kLiNa, kWangLei, kLiuYang})
        clickFriend(uid);
    EXPECT_EQ(counterText(wnd), "已选会话：6/6");
    // The seventh pick raises a box, so its answer must be waiting before the click.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    clickFriend(kChenJing);
    EXPECT_EQ(askedBoxes(), QStringList{"添加失败|已经达到最大会话数"});
    ovtest::saveScreenshot(wnd->grab().toImage(), "msg-relay");

    // A picked room clicked again goes; the count follows.
    clickRecent(xiangmu);
    EXPECT_EQ(counterText(wnd), "已选会话：5/6");
    auto* picked = childOf<QListWidget>(wnd, "listInvited");
    // The picks were xiangmu, wucan, device, then three people. With xiangmu gone, wucan is row 0;
    // removing it takes the count from 5 to 4 and leaves the device room in row 0.
    wnd->slotRemoveRelayItem(picked->model()->index(0, 0)); // 午餐小分队
    EXPECT_EQ(counterText(wnd), "已选会话：4/6");
    EXPECT_EQ(picked->item(0)->data(ContactPickerWnd::RoomIdRole).toString().toStdString(),
              IMBusinessMngr::GetMyDeviceRoom());
}

TEST_F(MsgRelayWndTest, aTextGoesThroughAnOpenWindowOrIsSentAndShownInTheSessionRow)
{
    ovtest::ChatOpenerRecorder openers;
    ovtest::RecordingChatWnd chat(Orvan::ROOM_TYPE_CHAT);
    // Makes 王磊's chat count as open, while wucan has no window; the one OK thus covers both ways
    // of sending.
    openers.openWindows[ContactsFixture::singleChat(kWangLei)] = &chat;
    const std::string source = latestId(ContactsFixture::singleChat(kLiNa));
    Orvan::RoomMsg original;
    ASSERT_TRUE(im()->GetRoomMsg(source, original));
    // Type 1 is the plain text case, and the same number reappears in the recorded "send 1" call.
    ASSERT_EQ(original.type, 1);
    // The chat view's forward action: the picker open already takes the message.
    ASSERT_TRUE(shellWindows().relayMessage);
    shellWindows().relayMessage(source);
    EXPECT_EQ(MsgRelayWnd::instance(false), wnd.data());
    EXPECT_EQ(wnd->relayMsgId(), source);
    clickFriend(kWangLei);
    clickRecent(recentRoom(ContactsFixture::groupRoom("wucan")));
    const size_t before = messageCount();
    confirm();

    EXPECT_EQ(askedBoxes(), QStringList{kDone});
    EXPECT_EQ(chat.calls, QStringList{"send 1 " + QString::fromStdString(original.text) + "|"});
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    // The stanza reaches the server some time after the OK, so its arrival is polled for.
    ASSERT_TRUE(ovtest::waitUntil([&] { return messagesTo(wucan, before).size() == 1; }));
    EXPECT_EQ(messagesTo(wucan, before)[0].child("body")->text, original.text);
    // The text for 王磊 was handed to the recording window, which only notes the call, so no stanza
    // goes out for him.
    EXPECT_TRUE(messagesTo(ContactsFixture::singleChat(kWangLei), before).empty());
    ASSERT_TRUE(session(wucan));
    EXPECT_EQ(session(wucan)->text.toStdString(), original.text);
    // The row must point at the newest stored message of the room, not merely show the same text.
    EXPECT_EQ(session(wucan)->msgId, latestId(wucan));
}

TEST_F(MsgRelayWndTest, aBulletinGoesTwiceWithTheSourcesAuthorAndBothRowsReadItsTitle)
{
    // A bulletin 陈静 forwarded into the single chat, as the IM server delivers it.
    Orvan::BulletinMsgDetail detail;
    detail.title = "季度总结";
    detail.text = "请各部门周五前提交季度总结。";
    detail.html = "<html><body><p>请各部门周五前提交季度总结。</p></body></html>";
    IMHtmlMsgData incoming;
    incoming.id = "relay-bulletin-1";
    incoming.from = ContactsFixture::singleChat(kChenJing);
    incoming.to = ContactsFixture::singleChat(kMe);
    incoming.type = "chat";
    incoming.senderName = "陈静";
    incoming.title = detail.title;
    incoming.file = IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail);
    // The stanza is built as this client builds its own; the server sets the origin.
    std::string xml = incoming.BuildStanza()->ToText();
    const std::string ownOrigin = "from=\"" + ContactsFixture::singleChat(kMe) + "\"";
    // Checked before the replacement below, because std::string::replace throws when given npos as
    // its position.
    ASSERT_NE(xml.find(ownOrigin), std::string::npos) << xml;
    xml.replace(xml.find(ownOrigin), ownOrigin.size(),
                "from=\"" + ContactsFixture::singleChat(kChenJing) + "\"");
    contacts->stack().im().inject(xml);
    Orvan::RoomMsg source;
    // Polls the local store until the injected message has been taken in; the successful call also
    // fills source.
    ASSERT_TRUE(ovtest::waitUntil([&] { return im()->GetRoomMsg("relay-bulletin-1", source); }));
    ASSERT_EQ(source.type, 8);
    ASSERT_EQ(source.from_uid, kChenJing);

    ovtest::ChatOpenerRecorder openers;
    ovtest::RecordingChatWnd chat(Orvan::ROOM_TYPE_GROUPCHAT);
    const std::string xiangmu = ContactsFixture::groupRoom("xiangmu");
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    openers.openWindows[xiangmu] = &chat;
    wnd->setRelayMsgId(source.id);
    clickRecent(recentRoom(xiangmu));
    clickRecent(recentRoom(wucan));
    const size_t before = messageCount();
    confirm();

    EXPECT_EQ(askedBoxes(), QStringList{kDone});
    // Unlike a text, the bulletin reaches the server even for xiangmu, whose window is open; that
    // window is additionally told of it, as checked at the end.
    ASSERT_TRUE(ovtest::waitUntil(
        [&] { return messagesTo(xiangmu, before).size() == 1 && messagesTo(wucan, before).size() == 1; }));
    for (const std::string& room : {xiangmu, wucan}) {
        const ovtest::XmlElement sent = messagesTo(room, before)[0];
        const ovtest::XmlElement* author = sent.find("forward/source");
        ASSERT_TRUE(author) << sent.xml();
        // The source is the bulletin's author, not the user who forwards it. Including the "@"
        // keeps a longer uid that merely begins with the same digits from matching.
        EXPECT_EQ(author->text.rfind(std::to_string(kChenJing) + "@", 0), 0u) << author->text;
        ASSERT_TRUE(session(room));
        EXPECT_EQ(session(room)->text, "[公告]季度总结");
    }
    ASSERT_EQ(chat.calls.size(), 1);
    EXPECT_TRUE(chat.calls[0].startsWith("bulletin ")) << chat.calls[0].toStdString();
}

TEST_F(MsgRelayWndTest, aCardIsSentAgainToEachTargetAndShownInTheOpenWindow)
{
    Orvan::OrgCard card;
    card.uid = kZhaoMin;
    card.mobile = "13912340007";
    card.member_state = 1;
    // The card is first sent to 李娜 to have a stored message to forward; first of the result is
    // that message's id.
    const IMBusinessMngr::SendResult stored =
        im()->SendOrgCard(ContactsFixture::singleChat(kLiNa), Orvan::ROOM_TYPE_CHAT, card, {});
    ovtest::ChatOpenerRecorder openers;
    ovtest::RecordingChatWnd chat(Orvan::ROOM_TYPE_CHAT);
    openers.openWindows[ContactsFixture::singleChat(kLiuYang)] = &chat;
    wnd->setRelayMsgId(stored.first);
    clickFriend(kLiuYang);
    confirm();
    EXPECT_EQ(askedBoxes(), QStringList{kDone});
    // Without a name on the card, the user's name.
    EXPECT_EQ(chat.calls, QStringList{"card 10007 赵敏 timed"});
    Orvan::RoomMsg sent;
    // The id the open window was given leads to a message stored under 刘洋's room, so the forward
    // made a message of its own and did not reuse the one in 李娜's chat.
    ASSERT_TRUE(im()->GetRoomMsg(chat.msgIds[0], sent));
    EXPECT_EQ(sent.type, 4);
    EXPECT_EQ(sent.room_id, ContactsFixture::singleChat(kLiuYang));
}

TEST_F(MsgRelayWndTest, aFileIsForwardedByRowOrByMessageAndAMissingOneSendsNothing)
{
    ovtest::TempDir folder;
    const std::string path = folder.file("方案.txt");
    ovtest::writeFile(path, "plan");
    // An attachment's file, recorded as its upload records it.
    const int rowId = QtOrvanClient::instance()->FTMngr()->pureSendFile(path, "chat");
    ASSERT_GT(rowId, 0);
    ovtest::ChatOpenerRecorder openers;
    ovtest::RecordingChatWnd self(Orvan::ROOM_TYPE_CHAT);
    ovtest::RecordingChatWnd wang(Orvan::ROOM_TYPE_CHAT);
    openers.openWindows[ContactsFixture::singleChat(kMe)] = &self;
    openers.openWindows[ContactsFixture::singleChat(kWangLei)] = &wang;
    const QString shown = QString::fromStdString(path);

    // By row (no message id): the blocks show that row's file.
    wnd->setRelayMsgId("an earlier message");
    ASSERT_TRUE(shellWindows().relayFile);
    shellWindows().relayFile(rowId);
    EXPECT_TRUE(wnd->relayMsgId().empty());
    EXPECT_EQ(wnd->relayFileId(), rowId);
    clickFriend(kWangLei);
    size_t before = messageCount();
    confirm();
    EXPECT_EQ(askedBoxes(), QStringList{kDone});
    EXPECT_EQ(wang.calls, QStringList{"file " + shown + " other"});
    ASSERT_TRUE(ovtest::waitUntil(
        [&] { return messagesTo(ContactsFixture::singleChat(kWangLei), before).size() == 1; }));
    EXPECT_EQ(session(ContactsFixture::singleChat(kWangLei))->msgType, 5);

    // By the file message that made: to the user himself (picked in the tree) and 王磊.
    const std::string message = wang.msgIds.back();
    MsgBoxAnswerer::instance().clear();
    reopen();
    wnd->setRelayMsgId(message);
    auto* tree = childOf<QTreeWidget>(wnd, "treeOrg");
    // The tree is walked from the top: each group is clicked before a row is looked up beneath it,
    // root first, then group 1002, then the user's own row.
    QTreeWidgetItem* root = ovtest::treeRow(tree, nullptr, ContactsFixture::kRootGroup, true);
    emit tree->itemClicked(root, 0);
    QTreeWidgetItem* rd = ovtest::treeRow(tree, root, 1002, true);
    emit tree->itemClicked(rd, 0);
    emit tree->itemClicked(ovtest::treeRow(tree, rd, kMe, false), 0);
    clickFriend(kWangLei);
    // Taken again, so the stanza 王磊 got from the first forwarding is not counted.
    before = messageCount();
    confirm();
    EXPECT_EQ(askedBoxes(), QStringList{kDone});
    // The user's own chat is recorded as "self", anyone else's as "other".
    EXPECT_EQ(self.calls, QStringList{"file " + shown + " self"});
    EXPECT_EQ(wang.calls.size(), 2);
    EXPECT_EQ(wang.calls.last(), "file " + shown + " other");
    ASSERT_TRUE(ovtest::waitUntil([&] {
        return messagesTo(ContactsFixture::singleChat(kMe), before).size() == 1 &&
               messagesTo(ContactsFixture::singleChat(kWangLei), before).size() == 1;
    }));

    // The local copy gone: nothing is sent, by message or by row.
    ASSERT_TRUE(OHelper::RemoveFile(path));
    // Message first, then row. reopen() works in both rounds because the picker closes after the
    // missing-file box as well.
    for (bool byRow : {false, true}) {
        MsgBoxAnswerer::instance().clear();
        reopen();
        if (byRow)
            wnd->setRelayFileId(rowId);
        else
            wnd->setRelayMsgId(message);
        clickFriend(kWangLei);
        confirm();
        EXPECT_EQ(askedBoxes(), QStringList{kGone});
    }
    // Still the two calls from the successful forwardings; neither failed attempt reached the open
    // window.
    EXPECT_EQ(wang.calls.size(), 2);
}

TEST_F(MsgRelayWndTest, aMessageDeletedAfterOpeningIsNotSentAndSaysTheMessageIsGone)
{
    const IMBusinessMngr::SendResult stored =
        im()->SendTextMsg(ContactsFixture::singleChat(kLiNa), Orvan::ROOM_TYPE_CHAT, "稍后删除", {});
    wnd->setRelayMsgId(stored.first);
    clickFriend(kWangLei);
    // Deleted after the picker took the id but before the OK, so the message has to be looked up
    // again when OK is pressed.
    im()->DeleteMsg(stored.first);
    const size_t before = messageCount();
    // Remembered after the deletion and before the OK; an unchanged id afterwards shows that
    // nothing new was stored in 王磊's chat either.
    const std::string lastToWang = latestId(ContactsFixture::singleChat(kWangLei));
    confirm();
    EXPECT_EQ(askedBoxes(), QStringList{kMsgGone}) << "a text is no file";
    EXPECT_EQ(latestId(ContactsFixture::singleChat(kWangLei)), lastToWang);
    EXPECT_TRUE(messagesTo(ContactsFixture::singleChat(kWangLei), before).empty());
}

} // namespace

} // namespace msg_relay_wnd_test
