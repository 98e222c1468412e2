// The mass-message window on the development stack: the recipient strip of
// a group and of a list, refusals of an empty list, text, expression,
// picture and file sent as mass messages to the IM server with the session
// row and the history following, send errors, editing the recipients and
// pictures opened among the mass room's.
#include "client/conversation/GrpSendMsgWnd.h"

#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/GrpSendMsgChatBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/conversation/GrpSendMembSelectWnd.h"
#include "client/conversation/GrpSendMembWnd.h"
#include "client/conversation/ReadGrpSendMsgWnd.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/OrgStore.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"
#include "testing/im/FakeImServer.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <json/json.h>

#include <memory>

namespace grp_send_msg_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::childOf;
using ovtest::ContactsFixture;
using ovtest::OrgTestData;

// Runs during static initialisation, before main and so before any test. The tests reach the
// development stack and its IM server through this pointer.
ContactsFixture* const contacts = ContactsFixture::install();

const uint32_t kMe = ContactsFixture::kMe;
const uint32_t kLiNa = ContactsFixture::kLiNa;
const uint32_t kWangLei = ContactsFixture::kWangLei;
const uint32_t kChenJing = ContactsFixture::kChenJing;
// Given a member name in the organisation below, yet the group window is expected to leave this id
// out: a name on the member record alone does not make a recipient.
const uint32_t kNameless = 61001;

// 七百集团: 名单部 (the user, 李娜, a user without a stored name, 王磊) and
// 无名部 (users without stored names only).
const uint32_t kListOrg = 7000, kListDept = 7001, kNamelessDept = 7002;

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

using ovtest::topLevels;

// Each test builds its own windows, but the organisation, the signed-in user, the message store
// and the IM server's record are shared by the suite. Tests therefore compare with counts taken at
// their start or search for their own text, and do not expect an empty store.
class GrpSendMsgWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // The structure sync drops organisations the server does not know:
        // this one is stored after it, as the picker tests store theirs, and
        // before the friends' names, which storing organisations rewrites.
        OrgTestData::makeModel();
        CMSData::org_t org = OrgTestData::org(700, kListOrg, "七百集团", {kMe}, 0);
        org.group.children = {OrgTestData::group(kListDept, kListOrg, "名单部"),
                              OrgTestData::group(kNamelessDept, kListOrg, "无名部")};
        // The order here is the order the group test expects. Of these four members two remain, 李娜
        // and then 王磊, once the user and the nameless one are dropped.
        org.group.children[0].members = {
            OrgTestData::member(700, 1, kMe, "张伟"), OrgTestData::member(700, 2, kLiNa, "李娜"),
            OrgTestData::member(700, 3, kNameless, "无名氏"), OrgTestData::member(700, 4, kWangLei, "王磊")};
        OrgTestData::crowd(org.group.children[1], 700, kNameless + 1, 3);
        QtOrvanClient* client = QtOrvanClient::instance();
        ovtest::storeOrganisation(*client, org);
        // Announces the stored organisation by hand. The wait that follows holds the suite until
        // the model knows the group as a root group; if it never does, ASSERT_TRUE leaves this
        // function before the user and the session model are prepared.
        emit client->orgChanged(Orvan::DATA_ADDED, kListOrg, org.name);
        ASSERT_TRUE(ovtest::waitUntil([] { return OrgModel::instance(false)->isRootGroup(kListOrg); }));
        ovtest::prepareSignedInUser();
        // massRow uses instance(false) without a null check, so the model has to exist before the
        // first test.
        SessionModel::instance(true);
    }
    // Tests compare the whole of askedBoxes, so nothing asked in an earlier test may remain.
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }
    void TearDown() override
    {
        // The user object is shared, so the next test finds it logged in whatever happened to the
        // flag before.
        User::instance(false)->loggedIn = true;
        // Windows delete their own pop-ups: a list of guarded ones.
        std::vector<QPointer<QWidget>> windows;
        // The history window is not looked for here; the tests that bring it up by sending delete
        // it at their end.
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<GrpSendMsgWnd*>(wnd) || qobject_cast<GrpSendMembSelectWnd*>(wnd) ||
                qobject_cast<PicviewWnd*>(wnd))
                windows.emplace_back(wnd);
        }
        // Deleting one window can take another one in the list with it. Its guarded pointer is
        // then null and deleting null does nothing, where a raw pointer would be deleted twice.
        for (const QPointer<QWidget>& wnd : windows)
            delete wnd.data();
    }

    // A group id lets the window take its recipients from that group; the tests with a list of
    // their own pass 0 for the group.
    static std::unique_ptr<GrpSendMsgWnd> make(uint32_t groupId, const RecipientList& list = {})
    {
        auto wnd = std::make_unique<GrpSendMsgWnd>(groupId, list);
        // The unique_ptr owns the window. Were it also to delete itself on closing, it would be
        // destroyed twice.
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->resize(700, 600);
        wnd->show();
        return wnd;
    }
    // The text goes in at the cursor without key events, so it adds to whatever the field already
    // holds.
    static void type(GrpSendMsgWnd* wnd, const QString& text)
    {
        auto* input = wnd->findChild<ChatTextEdit*>();
        input->setFocus();
        input->insertPlainText(text);
    }
    static QString inputText(GrpSendMsgWnd* wnd) { return wnd->findChild<ChatTextEdit*>()->toPlainText(); }
    // Clicks the real button, so the wiring from the button to the sending is covered as well.
    static void send(GrpSendMsgWnd* wnd) { QTest::mouseClick(childOf<QPushButton>(wnd, "btnSendMsg"), Qt::LeftButton); }

    // Mass-message stanzas the IM server received, from the index on.
    static std::vector<ovtest::XmlElement> massStanzas(size_t from = 0)
    {
        std::vector<ovtest::XmlElement> out;
        const auto all = contacts->stack().im().receivedNamed("message");
        // The index counts all received messages, not just the mass ones: with one plain message
        // followed by two mass ones, 1 gives both mass stanzas and 2 only the last. The tests here
        // start from 0 and index the result instead.
        for (size_t i = from; i < all.size(); ++i) {
            // rfind limited to position 0 can match only at the start, which makes this a test for
            // the prefix.
            if (all[i].attr("to").rfind("masschat", 0) == 0)
                out.push_back(all[i]);
        }
        return out;
    }
    // Counts message stanzas of every kind, so a refused send that went out in some other form
    // would be noticed too.
    static size_t messageCount() { return contacts->stack().im().receivedNamed("message").size(); }
    // The user ids a mass stanza lists.
    static std::vector<uint32_t> listedUids(const ovtest::XmlElement& stanza)
    {
        Json::Value include;
        std::vector<uint32_t> uids;
        const ovtest::XmlElement* element = stanza.find("include");
        // A stanza without the element, or with text that is not JSON, gives an empty list, which
        // then fails the caller's comparison with the expected ids.
        if (!element || !Json::Reader().parse(element->text, include))
            return uids;
        // The uid is read whether it comes as a JSON string or as a number.
        for (const Json::Value& member : include["includembr"])
            uids.push_back(member["uid"].isString() ? std::stoul(member["uid"].asString()) : member["uid"].asUInt());
        return uids;
    }
    // Walks the model to the first row of the mass-chat type; null when there is none. The tests
    // call it anew after each send instead of keeping the pointer while the model changes.
    static const SessionData* massRow()
    {
        SessionModel* model = SessionModel::instance(false);
        for (int r = 0; r < model->rowCount(); ++r) {
            // value gives null when the item holds no SessionData pointer, hence the test before
            // the type is read.
            const auto* row = model->index(r, 0).data().value<SessionData*>();
            if (row && row->roomType == Orvan::ROOM_TYPE_MASSCHAT)
                return row;
        }
        return nullptr;
    }
    // Own messages written into a view: block data by message id, in order.
    static std::vector<TxBlockData*> ownMessages(ChatBrowser* view)
    {
        std::vector<TxBlockData*> out;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            // Blocks without user data give null and are passed over, as are those of other kinds
            // or without a message id. The document owns the data, so the returned pointers last
            // only as long as the view keeps those blocks.
            auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && isMsgBlockKind(data->kind) && !data->msgId.empty())
                out.push_back(data);
        }
        return out;
    }
    // Collects the message ids from the date-time blocks of the history view in document order and
    // keeps the last ones. Without a history window the result is empty.
    static std::vector<std::string> historyTail(size_t count)
    {
        std::vector<std::string> ids;
        ReadGrpSendMsgWnd* history = ReadGrpSendMsgWnd::instance(false);
        if (!history)
            return ids;
        for (QTextBlock b = history->massView()->document()->begin(); b.isValid(); b = b.next()) {
            const auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == TxDateTimeBlock)
                ids.push_back(data->msgId);
        }
        // Stepping back from the end is valid only when there are more ids than asked for. With
        // five ids and a count of 3 the first two are erased; with two ids both are returned.
        if (ids.size() > count)
            ids.erase(ids.begin(), ids.end() - static_cast<long>(count));
        return ids;
    }
    static std::string picture(const ovtest::TempDir& dir)
    {
        const std::string path = dir.file("mass.png");
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(QColor("#4a9eea"));
        // save picks the PNG format from the suffix of the file name.
        image.save(QString::fromStdString(path));
        return path;
    }
};

TEST_F(GrpSendMsgWndTest, aGroupWindowListsItsMembersButTheUserAndThoseWithoutAStoredName)
{
    auto wnd = make(kListDept);
    EXPECT_EQ(wnd->windowTitle(), "群发消息");
    // In the organisation's order of the members.
    EXPECT_EQ(wnd->recipients(), (RecipientList{{kLiNa, "李娜"}, {kWangLei, "王磊"}}));
    EXPECT_EQ(wnd->recipientStrip()->shownNames(), "李娜、王磊");
    EXPECT_GE(wnd->minimumWidth(), 626);
    ovtest::saveScreenshot(wnd->grab().toImage(), "GrpSendMsgWnd");

    // Long lists are cut at the strip's end, and again after a resize.
    RecipientList many;
    // Forty names, 40001 to 40040 inclusive, are more than the strip can show in a window 700
    // pixels wide, so the cut has to happen.
    for (uint32_t uid = 40001; uid <= 40040; ++uid)
        many.emplace_back(uid, "成员" + std::to_string(uid));
    auto crowd = make(0, many);
    GrpSendMembWnd* strip = crowd->recipientStrip();
    // The text width follows the chat view, 110 pixels less. It is checked again after the resize,
    // so a width worked out only once would fail.
    EXPECT_EQ(strip->textWidth(), crowd->chatBrowser()->width() - 110);
    const QString narrow = strip->shownNames();
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    crowd->resize(1100, 600);
    EXPECT_EQ(strip->textWidth(), crowd->chatBrowser()->width() - 110);
    // The list may still be cut at 1100 pixels, so only the growth of the shown text is checked.
    EXPECT_GT(strip->shownNames().size(), narrow.size());
}

TEST_F(GrpSendMsgWndTest, anEmptyListRefusesTextAndFilesAndKeepsTheTypedText)
{
    // The department has members, but none with a stored name, so the window opens with an empty
    // list.
    auto wnd = make(kNamelessDept);
    EXPECT_TRUE(wnd->recipients().empty());
    const size_t before = messageCount();
    type(wnd.get(), "hello");
    // The answer has to be waiting before the click, because the box is asked while the send is
    // still running.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    send(wnd.get());
    EXPECT_EQ(askedBoxes(), QStringList{"错误|群发人员名单异常。"});
    EXPECT_EQ(inputText(wnd.get()), "hello");
    EXPECT_TRUE(ownMessages(wnd->chatBrowser()).empty());

    ovtest::TempDir dir;
    const std::string file = dir.file("a.txt");
    ovtest::writeFile(file, "abc");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    EXPECT_FALSE(wnd->sendFile(QString::fromStdString(file)));
    // Boxes add up within a test: the refused text is the first, the refused file the second.
    EXPECT_EQ(askedBoxes().size(), 2);
    EXPECT_EQ(askedBoxes().back(), "错误|群发人员名单异常。");
    EXPECT_TRUE(ownMessages(wnd->chatBrowser()).empty());
    // Lets queued work run before counting, so a send that was merely posted to the event loop
    // would show up as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(messageCount(), before);
}

TEST_F(GrpSendMsgWndTest, textExpressionAndPictureGoAsThreeMassMessagesWithTheSessionRowAndHistory)
{
    const RecipientList list = {{kWangLei, "王磊"}, {kLiNa, "李娜"}};
    std::vector<uint32_t> sorted = {kLiNa, kWangLei};
    // The window gets 王磊 first while the room id is worked out from the ascending ids, so the test
    // also shows that the order of the list does not change the room.
    const std::string room = IMBusinessMngr::GetRoomIdOfMassUids(sorted);
    // The room depends on the recipients alone, so messages to the same two people may already be
    // stored. The test checks for three more, not for three.
    const int stored = im()->GetCountOfRoomMsgs(room);
    const size_t stanzas = massStanzas().size();
    auto wnd = make(0, list);
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(picture(dir));
    const QString expression = "[大笑]";

    type(wnd.get(), "周五交周报");
    send(wnd.get());
    EXPECT_EQ(inputText(wnd.get()), "");
    ASSERT_TRUE(massRow());
    EXPECT_EQ(massRow()->name, "群发消息");
    EXPECT_EQ(massRow()->text, "周五交周报");
    // Called directly, as the expression and the picture are not typed into the field. The session
    // row then shows the argument itself, for the picture its full path.
    ASSERT_TRUE(wnd->sendMsg(2, &expression));
    EXPECT_EQ(massRow()->text, expression);
    ASSERT_TRUE(wnd->sendMsg(6, &path));
    EXPECT_EQ(massRow()->text, path);
    EXPECT_TRUE(askedBoxes().isEmpty());

    // One message each in the room of the sorted recipient ids.
    EXPECT_EQ(im()->GetCountOfRoomMsgs(room), stored + 3);
    // These pointers are read again after the send error below, so the window has to stay open
    // until then.
    const std::vector<TxBlockData*> own = ownMessages(wnd->chatBrowser());
    ASSERT_EQ(own.size(), 3u);
    std::vector<std::string> ids;
    for (TxBlockData* data : own)
        ids.push_back(data->msgId);
    for (const std::string& id : ids) {
        Orvan::RoomMsg msg;
        ASSERT_TRUE(im()->GetRoomMsg(id, msg));
        EXPECT_EQ(msg.room_id, room);
    }
    // At the IM server: three stanzas (the picture after its upload), each listing both.
    ASSERT_TRUE(ovtest::waitUntil([&] { return massStanzas().size() >= stanzas + 3; }));
    const auto sent = massStanzas(0);
    // Starts at the count taken before sending, which skips the mass stanzas of earlier tests.
    for (size_t i = stanzas; i < sent.size(); ++i) {
        std::vector<uint32_t> listed = listedUids(sent[i]);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, sorted) << sent[i].xml();
    }
    // The history window was made hidden and got all three at its bottom.
    ReadGrpSendMsgWnd* history = ReadGrpSendMsgWnd::instance(false);
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->isVisible());
    // The ids were gathered in sending order, so this checks the order in the history as well as
    // its content.
    EXPECT_EQ(historyTail(3), ids);
    ovtest::saveScreenshot(wnd->grab().toImage(), "GrpSendMsgWnd-sent");

    // A send error marks only its message, here and in the history.
    emit QtOrvanClient::instance()->msgSendResult(room, ids[1], false, Orvan::REQUEST_ERR);
    QCoreApplication::processEvents();
    EXPECT_EQ(own[1]->readState, -1);
    EXPECT_NE(own[0]->readState, -1);
    EXPECT_NE(own[2]->readState, -1);
    history->show();
    ovtest::saveScreenshot(history->grab().toImage(), "GrpSendMsgWnd-history");
    // TearDown does not look for this window, and the next test's historyTail should read one
    // filled by its own sends.
    delete history;
}

TEST_F(GrpSendMsgWndTest, aFileGoesOfflineToTheRecipientsWithItsBlockSessionRowAndHistory)
{
    auto wnd = make(0, {{kLiNa, "李娜"}});
    ovtest::TempDir dir;
    const std::string file = dir.file("周报.txt");
    ovtest::writeFile(file, "本周完成");
    ASSERT_TRUE(wnd->sendFile(QString::fromStdString(file)));
    const std::vector<TxBlockData*> own = ownMessages(wnd->chatBrowser());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->kind, TxFileBlock);
    EXPECT_EQ(massRow()->text, QString::fromStdString(file));
    // The history entry carries the same message id as the file block in the window.
    EXPECT_EQ(historyTail(1), std::vector<std::string>{own[0]->msgId});
    Orvan::RoomMsg msg;
    ASSERT_TRUE(im()->GetRoomMsg(own[0]->msgId, msg));
    EXPECT_EQ(msg.type, 5);
    ReadGrpSendMsgWnd* history = ReadGrpSendMsgWnd::instance(false);
    history->show();
    ovtest::saveScreenshot(wnd->grab().toImage(), "GrpSendMsgWnd-file");
    ovtest::saveScreenshot(history->grab().toImage(), "GrpSendMsgWnd-file-history");
    delete history;
}

TEST_F(GrpSendMsgWndTest, editingStartsThePickerWithTheStripsListAndItsOkReplacesIt)
{
    auto wnd = make(kListDept);
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnEditRecipients"), Qt::LeftButton);
    std::vector<GrpSendMembSelectWnd*> pickers = topLevels<GrpSendMembSelectWnd>();
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]->recipients(), wnd->recipients());
    auto* friends = childOf<QListWidget>(pickers[0], "listFriend");
    // Emitting the signal needs no mouse position for the row, so it works wherever the row lies
    // in the list.
    emit friends->itemClicked(ovtest::listRow(friends, kChenJing));
    QTest::mouseClick(childOf<QPushButton>(pickers[0], "btnMainOK"), Qt::LeftButton);
    // The added person goes to the end and the order of the others stays.
    const RecipientList edited = {{kLiNa, "李娜"}, {kWangLei, "王磊"}, {kChenJing, "陈静"}};
    EXPECT_EQ(wnd->recipients(), edited);
    EXPECT_EQ(wnd->recipientStrip()->shownNames(), "李娜、王磊、陈静");

    // The next send goes to the new list.
    type(wnd.get(), "加上陈静");
    send(wnd.get());
    ovtest::XmlElement stanza;
    // Stanzas of earlier tests are still on record, so this one is found by its text. An empty
    // element name means it has not arrived yet.
    ASSERT_TRUE(ovtest::waitUntil([&] {
        for (const ovtest::XmlElement& sent : massStanzas()) {
            if (sent.xml().find("加上陈静") != std::string::npos)
                stanza = sent;
        }
        return !stanza.name.empty();
    }));
    std::vector<uint32_t> listed = listedUids(stanza);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<uint32_t>{kLiNa, kWangLei, kChenJing}));

    // A window closed while its picker was open: OK opens a new one instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed picker goes
    QTest::mouseClick(childOf<QPushButton>(wnd.get(), "btnEditRecipients"), Qt::LeftButton);
    pickers = topLevels<GrpSendMembSelectWnd>();
    ASSERT_EQ(pickers.size(), 1u);
    // The guard would turn null if the picker were destroyed together with its window; it has to
    // outlive the window for the click on OK below.
    QPointer<GrpSendMembSelectWnd> picker = pickers[0];
    wnd.reset();
    // With no mass window left, the one found after OK can only be new.
    ASSERT_TRUE(topLevels<GrpSendMsgWnd>().empty());
    QTest::mouseClick(childOf<QPushButton>(picker, "btnMainOK"), Qt::LeftButton);
    const std::vector<GrpSendMsgWnd*> opened = topLevels<GrpSendMsgWnd>();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->recipients(), edited);
    delete ReadGrpSendMsgWnd::instance(false);
}

TEST_F(GrpSendMsgWndTest, aPictureOpensAmongThePicturesOfTheMassRoomOfTheseRecipients)
{
    auto wnd = make(0, {{kWangLei, "王磊"}, {kLiNa, "李娜"}});
    // Opening the window alone gives it no room id; after a picture has been viewed the id is
    // there.
    EXPECT_TRUE(wnd->chatRoomId().empty());
    ovtest::TempDir dir;
    wnd->slotViewMassImage(QString::fromStdString(picture(dir)));
    std::vector<uint32_t> uids = {kWangLei, kLiNa};
    EXPECT_EQ(wnd->chatRoomId(), IMBusinessMngr::GetRoomIdOfMassUids(uids));
    ASSERT_TRUE(Picview::picview()->window());
    EXPECT_TRUE(Picview::picview()->window()->isVisible());
}

TEST_F(GrpSendMsgWndTest, theOrganisationViewsMassMessageOpensANewWindowEachTime)
{
    ConversationOpeners openers;
    openers.openGrpSendMsgWnd(kListDept);
    openers.openGrpSendMsgWnd(kListDept);
    // No unique_ptr holds these windows; TearDown finds them by type and deletes them.
    const std::vector<GrpSendMsgWnd*> opened = topLevels<GrpSendMsgWnd>();
    ASSERT_EQ(opened.size(), 2u);
    for (GrpSendMsgWnd* wnd : opened) {
        EXPECT_TRUE(wnd->isVisible());
        EXPECT_EQ(wnd->recipients(), (RecipientList{{kLiNa, "李娜"}, {kWangLei, "王磊"}}));
    }
}

} // namespace

} // namespace grp_send_msg_wnd_test
