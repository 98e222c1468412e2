// The history of the mass messages sent, on a signed-in account whose store
// holds them as the messaging manager stores them: the newest five under the
// link, pages of ten, the link's end, messages appended by sends, failure
// marks, "继续发消息" and "新建群发".
#include "client/conversation/ReadGrpSendMsgWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/GrpSendMsgChatBrowser.h"
#include "client/chat/TxBlockButtons.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/conversation/GrpSendMembSelectWnd.h"
#include "client/conversation/GrpSendMembWnd.h"
#include "client/conversation/GrpSendMsgWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>

namespace read_grp_send_msg_wnd_test {

namespace {

// Installed during static initialisation, before the suite's set-up signs an account in on it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60181;
// Before the fake server's clock: pages are older than the server time.
const int64_t kT0 = 1690000000000;

using ovtest::topLevels;

// One account serves the whole suite, and its store only grows: messages stored by one test are
// there for the next. The history window is made per test and deleted in TearDown.
class ReadGrpSendMsgWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006181", kMe, "周明"));
        seed = account.seedStandard();
        // Each round of the program stores its own history anew.
        stored = 0;
        ids.clear();
    }
    static void TearDownTestSuite()
    {
        // Held in the pointer until the end of the scope, so the user session still exists while
        // signOut() runs and is freed after it.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        delete ReadGrpSendMsgWnd::instance(false);
        // Windows delete their own pop-ups: a list of guarded ones.
        std::vector<QPointer<QWidget>> windows;
        // Collected first and deleted afterwards, because deleting a window changes the set of
        // top-level widgets.
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<GrpSendMsgWnd*>(wnd) || qobject_cast<GrpSendMembSelectWnd*>(wnd))
                windows.emplace_back(wnd);
        }
        // Deleting one window may take another of the list with it; its QPointer is then null, and
        // deleting null does nothing.
        for (const QPointer<QWidget>& wnd : windows)
            delete wnd.data();
    }

    // A mass message stored as the messaging manager stores a sent one: in
    // the room of its recipient set, whose users are the recipients.
    static Orvan::RoomMsg storeMass(const std::vector<uint32_t>& uids, const std::string& text, int read = 0,
                                    int kind = 1)
    {
        // A copy goes into the id calculation, so whatever that does to its argument, addRoom gets
        // the recipients in the caller's order.
        std::vector<uint32_t> sorted = uids;
        const std::string room = IMBusinessMngr::GetRoomIdOfMassUids(sorted);
        account.addRoom(room, std::string(), Orvan::ROOM_TYPE_MASSCHAT, uids);
        Orvan::RoomMsg msg;
        msg.room_id = room;
        msg.type = kind;
        msg.text = text;
        msg.read = read;
        // Each message is one second later than the one before: the first at kT0, the 27th at kT0
        // + 26000. Times therefore rise in the order of storing, which is the order ids is kept
        // in. A test that calls storeMass itself must push the id, or ids no longer matches the
        // store.
        msg.time = kT0 + 1000 * stored++;
        return account.storeMessage(msg);
    }
    // Stores mass messages until count are stored; their ids oldest first.
    static void storeUpTo(int count)
    {
        // Tops the store up and cannot shrink it: with 3 stored, a count of 6 adds numbers 3, 4
        // and 5, while a count already reached adds nothing. A test can thus run alone or after
        // others.
        while (stored < count) {
            // Alternating between two recipient sets spreads the messages over more than one room,
            // so the history has to merge rooms by time.
            const bool even = stored % 2 == 0;
            const Orvan::RoomMsg msg =
                storeMass(even ? std::vector<uint32_t>{seed.members[0], seed.members[1]} : seed.members,
                          "第" + std::to_string(stored) + "条");
            ids.push_back(msg.id);
        }
    }
    static std::vector<std::string> newest(size_t count, size_t skip = 0)
    {
        // With 27 ids, newest(5) takes indexes 22 to 26, oldest first, as shown() lists them.
        // count + skip must not exceed the number of ids, or the range starts before the vector.
        const size_t end = ids.size() - skip;
        return std::vector<std::string>(ids.begin() + static_cast<long>(end - count), ids.begin() + static_cast<long>(end));
    }

    static ReadGrpSendMsgWnd* open()
    {
        ReadGrpSendMsgWnd* wnd = ReadGrpSendMsgWnd::instance(true);
        // Closing must not free the window while a test still holds the pointer; TearDown deletes
        // it.
        wnd->setAttribute(Qt::WA_DeleteOnClose, false);
        wnd->resize(640, 600);
        wnd->show();
        return wnd;
    }
    // The ids of the messages shown, top to bottom.
    static std::vector<std::string> shown(ReadGrpSendMsgWnd* wnd)
    {
        std::vector<std::string> out;
        for (QTextBlock b = wnd->massView()->document()->begin(); b.isValid(); b = b.next()) {
            const auto* data = static_cast<TxBlockData*>(b.userData());
            // The date-time header stands for the message, so one with several paragraphs is
            // listed once. A message written twice would appear twice, which the paging checks
            // depend on.
            if (data && data->kind == TxDateTimeBlock)
                out.push_back(data->msgId);
        }
        return out;
    }
    static TxBlockData* firstData(ReadGrpSendMsgWnd* wnd)
    {
        // A document has at least one block, so begin() is valid even in an empty view; the data
        // may still be null.
        return static_cast<TxBlockData*>(wnd->massView()->document()->begin().userData());
    }
    static bool hasLink(ReadGrpSendMsgWnd* wnd)
    {
        const TxBlockData* first = firstData(wnd);
        // The link to older messages is recognised by its place and kind: an inline object in the
        // very first paragraph.
        return first && first->kind == TxInlineObjectBlock;
    }
    // Clicks the button of the object as the user does.
    static void clickObject(ReadGrpSendMsgWnd* wnd, TxBlockData* object)
    {
        // Callers may pass a null result straight in, which is recorded as a failure here. The
        // assertion leaves this helper only, and the calling test goes on. The object must be a
        // link or a button row, since the cast below is unchecked.
        ASSERT_TRUE(object);
        ASSERT_TRUE(ovtest::clickObjectButton(*wnd->massView(), *static_cast<TxObjectData*>(object)));
    }
    static TxBlockButtons* buttonRow(ReadGrpSendMsgWnd* wnd, const std::string& msgId)
    {
        // Finds the message's first button row, or null. The data belongs to its paragraph and
        // goes when that is removed, so tests look it up again after a change.
        for (QTextBlock b = wnd->massView()->document()->begin(); b.isValid(); b = b.next()) {
            auto* data = static_cast<TxBlockData*>(b.userData());
            if (data && data->kind == TxButtonsBlock && data->msgId == msgId)
                return static_cast<TxBlockButtons*>(data);
        }
        return nullptr;
    }
    // The viewport y of the message's header.
    static int headerY(ReadGrpSendMsgWnd* wnd, const std::string& msgId)
    {
        GrpSendMsgChatBrowser* view = wnd->massView();
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            const auto* data = static_cast<TxBlockData*>(b.userData());
            // Document position less the scroll offset: a header at 300 with the bar at 120 lies
            // at 180 in the viewport. Without such a header the result is -1.
            if (data && data->kind == TxDateTimeBlock && data->msgId == msgId)
                return static_cast<int>(view->document()->documentLayout()->blockBoundingRect(b).top()) -
                       view->verticalScrollBar()->value();
        }
        return -1;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    // Counts messages stored in this suite run and also supplies the next one's time and text
    // number.
    static int stored;
    static std::vector<std::string> ids;
};

ovtest::ChatAccount ReadGrpSendMsgWndTest::account;
ovtest::ChatAccount::Seed ReadGrpSendMsgWndTest::seed;
int ReadGrpSendMsgWndTest::stored = 0;
std::vector<std::string> ReadGrpSendMsgWndTest::ids;

TEST_F(ReadGrpSendMsgWndTest, theNewestFiveComeFirstThenPagesOfTenUntilTheLinkGoes)
{
    struct Case {
        int stored;
        std::vector<int> pages; // messages each link click adds
    };
    // The cases build on one another, 3, then 6, then 27 messages, so this test needs a store with
    // no more than 3 and stands first. With 27, the window starts with 5 and the clicks bring it
    // to 15, 25 and 27; with 6, one click adds the last one.
    for (const Case& c : {Case{3, {}}, Case{6, {1}}, Case{27, {10, 10, 2}}}) {
        SCOPED_TRACE(c.stored);
        storeUpTo(c.stored);
        // Without the old window, open() creates a new one that loads its first page from the
        // store as it is now.
        delete ReadGrpSendMsgWnd::instance(false);
        ReadGrpSendMsgWnd* wnd = open();
        const size_t first = std::min<size_t>(5, ids.size());
        EXPECT_EQ(shown(wnd), newest(first));
        EXPECT_EQ(hasLink(wnd), !c.pages.empty());
        size_t total = first;
        for (int page : c.pages) {
            ASSERT_TRUE(hasLink(wnd));
            // The messages on screen stay where they were.
            wnd->massView()->scrollToTop();
            const std::string oldest = shown(wnd).front();
            // Measured before the click: the page goes in above this header, so the scroll value
            // has to grow by the height added for the header to stay at the same y.
            const int before = headerY(wnd, oldest);
            clickObject(wnd, firstData(wnd));
            total += static_cast<size_t>(page);
            EXPECT_EQ(shown(wnd), newest(total));
            EXPECT_EQ(headerY(wnd, oldest), before);
        }
        EXPECT_FALSE(hasLink(wnd));
        EXPECT_EQ(shown(wnd).size(), ids.size());
        if (c.stored == 27)
            ovtest::saveScreenshot(wnd->grab().toImage(), "ReadGrpSendMsgWnd");
        // Everything loaded: an offline count of the core loads and removes nothing.
        emit QtOrvanClient::instance()->msgOfflineCount(std::string("any"), 1);
        // Lets the window handle the signal if it is delivered through the event queue, before the
        // checks that nothing changed.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(wnd).size(), ids.size());
        // A header in first place means the link has not come back either.
        EXPECT_EQ(static_cast<TxBlockData*>(wnd->massView()->document()->begin().userData())->kind,
                  TxDateTimeBlock);
    }
}

TEST_F(ReadGrpSendMsgWndTest, aSentMessageShowsAtTheBottomAtOnceAndNoPageBringsItAgain)
{
    storeUpTo(27);
    ReadGrpSendMsgWnd* wnd = open();
    const Orvan::RoomMsg sent = storeMass({seed.members[2]}, "刚发的");
    // storeMass puts the recipients into the room and not into the message it builds, so the copy
    // given to the window gets them here.
    Orvan::RoomMsg appended = sent;
    appended.mass_uids = {seed.members[2]};
    wnd->appendMsg(appended);
    EXPECT_EQ(shown(wnd).back(), sent.id);
    // Older pages also come with the core's offline counts, of any room.
    emit QtOrvanClient::instance()->msgOfflineCount(std::string("any"), 1);
    QCoreApplication::processEvents();
    // Five from opening, the one appended and a page of ten make 16.
    EXPECT_EQ(shown(wnd).size(), 16u);
    // Two clicks are enough, from 16 to 26 to 28; the limit ends the loop should the link stay.
    for (int page = 0; page < 3 && hasLink(wnd); ++page)
        clickObject(wnd, firstData(wnd));
    const std::vector<std::string> all = shown(wnd);
    EXPECT_EQ(all.size(), 28u);
    // The sent message is both in the store and on screen, so paging must not fetch it a second
    // time.
    EXPECT_EQ(std::count(all.begin(), all.end(), sent.id), 1);
    EXPECT_EQ(all.back(), sent.id);
    // Added last, because the window was opened before this message existed; later tests need ids
    // to match the store again.
    ids.push_back(sent.id);
}

TEST_F(ReadGrpSendMsgWndTest, failedSendsAreMarkedAndOnlyThoseMessages)
{
    storeUpTo(27);
    // A stored read value of -1 is the failure mark, and the row must show it as soon as the
    // history loads.
    const Orvan::RoomMsg failed = storeMass({seed.members[0]}, "没发出去", -1);
    ids.push_back(failed.id);
    ReadGrpSendMsgWnd* wnd = open();
    ASSERT_TRUE(buttonRow(wnd, failed.id));
    EXPECT_EQ(buttonRow(wnd, failed.id)->readState, -1);
    // The failed message is the last of the five shown, so indexes 2 and 3 are two others on the
    // same page.
    const std::string other = shown(wnd)[2];
    const std::string fine = shown(wnd)[3];
    // The room named is not that of the message: the mark has to follow from the message id alone.
    emit QtOrvanClient::instance()->msgSendResult(std::string("room"), other, false, Orvan::REQUEST_ERR);
    emit QtOrvanClient::instance()->msgSendResult(std::string("room"), fine, false, Orvan::OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(buttonRow(wnd, other)->readState, -1);
    EXPECT_NE(buttonRow(wnd, fine)->readState, -1);
    ovtest::saveScreenshot(wnd->grab().toImage(), "ReadGrpSendMsgWnd-failed");
}

TEST_F(ReadGrpSendMsgWndTest, aFailedPicturesMenuOffersNeitherDeleteNorForwarding)
{
    storeUpTo(3);
    const std::string path = account.writePicture("mass-failed", 120, 60, QColor("#4a9eea"));
    // Stored as kind 6 with the file's path as its text, which the view shows as an image
    // paragraph.
    const Orvan::RoomMsg failed = storeMass({seed.members[0]}, path, -1, 6);
    ids.push_back(failed.id);
    ReadGrpSendMsgWnd* wnd = open();
    GrpSendMsgChatBrowser* view = wnd->massView();
    view->grab(); // lays the picture out
    TxBlockData* picture = nullptr;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        auto* data = static_cast<TxBlockData*>(b.userData());
        if (data && data->kind == TxImageBlock && data->msgId == failed.id)
            picture = data;
    }
    ASSERT_TRUE(picture);
    ASSERT_TRUE(view->actions());
    // The pointer over the picture, as before a right click.
    ovtest::ViewMouse(*view).move(picture->rect.center());
    std::unique_ptr<Menu> menu = view->actions()->contextMenu(picture->rect.center());
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    // The whole list is compared, in order and without separators, so an added entry fails as well
    // as a missing one.
    EXPECT_EQ(entries, (QStringList{"复制", "另存为..."}));
}

TEST_F(ReadGrpSendMsgWndTest, continueOpensANewMassWindowForThatMessagesRecipientsWithTheirNames)
{
    storeUpTo(6);
    const Orvan::RoomMsg msg = storeMass({seed.members[3], seed.members[1], 99999}, "给三个人");
    ids.push_back(msg.id);
    ReadGrpSendMsgWnd* wnd = open();
    clickObject(wnd, buttonRow(wnd, msg.id));
    const std::vector<GrpSendMsgWnd*> opened = topLevels<GrpSendMsgWnd>();
    // TearDown removes these windows after each test, so the one found was opened by this click.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0]->isVisible());
    // By the names' pinyin; the id the store does not know has no name and is left out.
    EXPECT_EQ(opened[0]->recipients(),
              (RecipientList{{seed.members[3], "陈静"}, {seed.members[1], "王磊"}}));
    EXPECT_EQ(opened[0]->recipientStrip()->recipients(), opened[0]->recipients());
}

TEST_F(ReadGrpSendMsgWndTest, newMassMessageOpensThePickerAndItsOkANewWindowInTheOrderChosen)
{
    storeUpTo(3);
    ReadGrpSendMsgWnd* wnd = open();
    QTest::mouseClick(wnd->findChild<QPushButton*>("btnCreateNewGrpSend"), Qt::LeftButton);
    const std::vector<GrpSendMembSelectWnd*> pickers = topLevels<GrpSendMembSelectWnd>();
    ASSERT_EQ(pickers.size(), 1u);
    GrpSendMembSelectWnd* picker = pickers[0];
    // OK closes the picker; kept alive, it can still be asked below whether it is visible.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(picker->recipients().empty());
    auto* friends = picker->findChild<QListWidget*>("listFriend");
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->count(), 2);
    // The second row is chosen before the first, so the order chosen differs from the list's, and
    // the comparison below shows which of them reaches the new window.
    emit friends->itemClicked(friends->item(1));
    emit friends->itemClicked(friends->item(0));
    const RecipientList chosen = picker->recipients();
    ASSERT_EQ(chosen.size(), 2u);
    QTest::mouseClick(picker->findChild<QPushButton*>("btnMainOK"), Qt::LeftButton);
    const std::vector<GrpSendMsgWnd*> opened = topLevels<GrpSendMsgWnd>();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->recipients(), chosen);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(ReadGrpSendMsgWndTest, theMassSessionOpensTheOneHistoryWindow)
{
    storeUpTo(3);
    ConversationOpeners openers;
    openers.openMassChat();
    ReadGrpSendMsgWnd* wnd = ReadGrpSendMsgWnd::instance(false);
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    openers.openMassChat();
    EXPECT_EQ(ReadGrpSendMsgWnd::instance(false), wnd);
    // The window of the mass messages is not a room's: nothing to register or mark.
    EXPECT_TRUE(wnd->chatRoomId().empty());
}

TEST_F(ReadGrpSendMsgWndTest, theHiddenHistoryEndsWithTheAccountsSession)
{
    storeUpTo(3);
    // Created but not shown, so no close event can be what ends it.
    QPointer<ReadGrpSendMsgWnd> hidden = ReadGrpSendMsgWnd::instance(true);
    ASSERT_FALSE(hidden->isVisible());
    // Signing out frees the user session (switching account signs in anew).
    delete User::instance(false);
    // Deferred deletions normally wait for the event loop, which a test body does not return to,
    // so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(ReadGrpSendMsgWnd::instance(false), nullptr);
    // Puts a user session back for whatever runs next.
    User::instance(true)->init();
}

} // namespace

} // namespace read_grp_send_msg_wnd_test
