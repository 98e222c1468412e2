// The bulletin room window on the development stack: opened once per room
// through the conversation openers, read-only and refusing drops, its
// bulletins as cards; clicks open the detail window (by the bulletin's title
// inside the card, by the group beside it where the organisation is known),
// the publisher's line his card, and the pointer follows the cards.
#include "client/conversation/AnnounceWnd.h"

#include "client/app/BulletinWndRegistry.h"
#include "client/app/ChatWndRegistry.h"
#include "client/chat/AnnounceBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "client/conversation/BulletinEditorWnd.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/Screenshots.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace announce_wnd_test {

namespace {

using ovtest::ContactsFixture;

// Runs during static initialisation, before the first test starts.
ContactsFixture* const contacts = ContactsFixture::install();

// Round trips through the development stack under a loaded machine.
const int kNetworkWaitMs = 30000;

// Must stay outside the fixture's organisations: the test of the unknown group relies on its not
// being found there.
const uint32_t kUnknownGroup = 4711;

// Not checked for null, so it may be used only after the suite's sign-in.
IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// The two bulletins are published once for the suite and only read by the tests, while windows and
// openers are set up and cleared for each test. A test can therefore rely on the bulletins, but
// not on a window left by another.
class AnnounceWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        // Signing in has to precede publish, which sends through the core.
        ovtest::prepareSignedInUser();
        SessionModel::instance(true);
        published = publish(ContactsFixture::kRootGroup, "年度计划");
        unknownPublished = publish(kUnknownGroup, "外部通知");
    }
    // The openers are a member of the test object, so the earlier ones are kept and put back
    // before it is destroyed.
    void SetUp() override { previous = setChatOpeners(&openers); }
    void TearDown() override
    {
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<AnnounceWnd*>(wnd) || qobject_cast<BulletinDetailWnd*>(wnd))
                wnd->close();
        }
        // Deletions posted by the closing would wait for the event loop, so they are carried out
        // here. A detail window left over would be found again by its message id: the test
        // expecting the group's name in the title could then meet the one titled by the bulletin.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setChatOpeners(previous);
    }

    static std::string publish(uint32_t groupId, const std::string& title)
    {
        Orvan::BulletinMsgDetail bulletin;
        bulletin.groupname = "星河科技有限公司";
        bulletin.title = title;
        bulletin.text = title + "：各部门请查看。";
        bulletin.html = "<body><p>" + bulletin.text + "</p></body>";
        const std::string msgId = im()->SendBulletinHtml(groupId, bulletin).first;
        Orvan::RoomMsg stored;
        // Waits until the core can return the message by its id; stored serves only this check. A
        // timeout marks a failure but the id is still returned.
        EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetRoomMsg(msgId, stored); }, kNetworkWaitMs));
        return msgId;
    }
    // The room's window opened as the shell opens it, shown and painted.
    AnnounceWnd* openRoom(uint32_t groupId, const QString& name)
    {
        const std::string roomId = IMBusinessMngr::GetBulletinRoomId(groupId);
        openChatByRoomType(Orvan::ROOM_TYPE_BULLETIN, roomId, name, 0);
        // The opener returns nothing, so the window is fetched from the registry by room id; null
        // means that none of this type was registered, and the tests assert on it.
        auto* wnd = qobject_cast<AnnounceWnd*>(findChatWnd(roomId));
        if (wnd) {
            // A fixed size and the view scrolled to its end bring the newest bulletins into sight.
            // Grabbing then renders the viewport at once, without waiting for a paint event,
            // before the tests take click points from the cards' rects.
            wnd->resize(700, 600);
            wnd->announceBrowser()->scrollToBottom();
            wnd->announceBrowser()->viewport()->grab();
        }
        return wnd;
    }
    static TxBlockBulletin* bulletinOf(AnnounceWnd* wnd, const std::string& msgId)
    {
        for (QTextBlock block = wnd->announceBrowser()->document()->begin(); block.isValid();
             block = block.next()) {
            // The static cast relies on all user data in this document being TxBlockData; the
            // dynamic cast then picks the bulletins and gives null for blocks without data.
            auto* data = dynamic_cast<TxBlockBulletin*>(static_cast<TxBlockData*>(block.userData()));
            if (data && data->msgId == msgId)
                return data;
        }
        // Marks the test as failed without ending it, so callers still have to assert on the null.
        ADD_FAILURE() << "no bulletin " << msgId;
        return nullptr;
    }
    // A click at a viewport point, the pointer there as the platform puts it.
    static void click(AnnounceWnd* wnd, const QPoint& at)
    {
        QWidget* viewport = wnd->announceBrowser()->viewport();
        // setPos wants screen coordinates, hence the mapping. The real pointer and the simulated
        // click then agree on the place, whichever of them the code asks.
        QCursor::setPos(viewport->mapToGlobal(at));
        ovtest::ViewMouse(*wnd->announceBrowser()).click(at);
    }
    static BulletinDetailWnd* detailOf(const std::string& msgId)
    {
        // Null when no window is registered for the message, or one of another type.
        return qobject_cast<BulletinDetailWnd*>(findBulletinWnd(msgId));
    }

    static std::string published;
    static std::string unknownPublished;
    ConversationOpeners openers;
    IChatOpeners* previous = nullptr;
};

std::string AnnounceWndTest::published;
std::string AnnounceWndTest::unknownPublished;

TEST_F(AnnounceWndTest, oneReadOnlyWindowPerRoomTitledByTheGroup)
{
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(QString("公告-星河科技有限公司"), wnd->windowTitle());
    EXPECT_EQ(ContactsFixture::kRootGroup, wnd->bulletinGroupId());
    EXPECT_FALSE(wnd->acceptDrops());
    EXPECT_FALSE(wnd->findChild<QWidget*>("rightPanel")->isVisible());
    EXPECT_FALSE(wnd->findChild<QWidget*>("btnFlex")->isVisible());
    EXPECT_EQ(nullptr, wnd->findChild<ChatTextEdit*>());
    // The second opening passes another name, yet the same window comes back and its title keeps
    // the first name.
    EXPECT_EQ(wnd, openRoom(ContactsFixture::kRootGroup, "别的名字"));
    EXPECT_EQ(QString("公告-星河科技有限公司"), wnd->windowTitle());
    EXPECT_TRUE(bulletinOf(wnd, published));
    ovtest::saveScreenshot(wnd->grab().toImage(), "AnnounceWnd");

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(contacts->home()))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so a false at the end shows that no one accepted it on the
    // way.
    enter.setAccepted(false);
    QApplication::sendEvent(wnd, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(AnnounceWndTest, aBulletinsMenuOffersToForwardIt)
{
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    TxBlockBulletin* bulletin = bulletinOf(wnd, published);
    ASSERT_TRUE(bulletin);
    ChatBrowserActions* actions = wnd->announceBrowser()->actions();
    ASSERT_TRUE(actions);
    // The menu is for the message under the pointer.
    ovtest::ViewMouse(*wnd->announceBrowser()).move(bulletin->rect.center());
    // The caller owns the menu, and the pointer deletes it when the test ends.
    const std::unique_ptr<Menu> menu = actions->contextMenu(bulletin->rect.center());
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains("转发")) << entries.join(",").toStdString();
}

TEST_F(AnnounceWndTest, aClickInsideTheCardOpensItsDetailOnce)
{
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    TxBlockBulletin* bulletin = bulletinOf(wnd, published);
    ASSERT_TRUE(bulletin);
    ASSERT_FALSE(bulletin->rect.isEmpty());
    // Counted as a difference, so windows already registered don't matter. Two clicks must add
    // one: a second window for the same bulletin would give before + 2.
    const size_t before = BulletinWndRegistry::instance(true)->count();

    click(wnd, bulletin->rect.center());
    BulletinDetailWnd* detail = detailOf(published);
    ASSERT_TRUE(detail);
    // A click inside the card takes the bulletin's title for the window; beside it the group's
    // name is used.
    EXPECT_EQ(QString("公告【年度计划】"), detail->windowTitle());
    click(wnd, bulletin->rect.center());
    EXPECT_EQ(detail, detailOf(published));
    EXPECT_EQ(before + 1, BulletinWndRegistry::instance(false)->count());
}

TEST_F(AnnounceWndTest, besideTheCardTheKnownGroupNamesTheDetail)
{
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    TxBlockBulletin* bulletin = bulletinOf(wnd, published);
    ASSERT_TRUE(bulletin);
    // Six pixels right of the card at half its height. QRect::right is left + width - 1, so a card
    // from 50 with width 300 ends at 349 and the click lands at 355, outside it.
    click(wnd, QPoint(bulletin->rect.right() + 6, bulletin->rect.center().y()));
    ASSERT_TRUE(detailOf(published));
    EXPECT_EQ(QString("公告【星河科技有限公司】"), detailOf(published)->windowTitle());
}

TEST_F(AnnounceWndTest, inAnUnknownGroupOnlyTheCardItselfOpensTheDetail)
{
    AnnounceWnd* wnd = openRoom(kUnknownGroup, "外部组织");
    ASSERT_TRUE(wnd);
    TxBlockBulletin* bulletin = bulletinOf(wnd, unknownPublished);
    ASSERT_TRUE(bulletin);
    // The click beside the card has to come first: once the card has been clicked, the detail
    // window exists and the null check would prove nothing.
    click(wnd, QPoint(bulletin->rect.right() + 6, bulletin->rect.center().y()));
    EXPECT_EQ(nullptr, detailOf(unknownPublished));
    click(wnd, bulletin->rect.center());
    ASSERT_TRUE(detailOf(unknownPublished));
    EXPECT_EQ(QString("公告【外部通知】"), detailOf(unknownPublished)->windowTitle());
}

TEST_F(AnnounceWndTest, thePublishersLineOpensHisCardAndThePointerFollowsTheCards)
{
    // Must exist before the click, so that the card request is recorded.
    ovtest::ProfileCardRecorder cards;
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    TxBlockBulletin* bulletin = bulletinOf(wnd, published);
    ASSERT_TRUE(bulletin);
    AnnounceBrowser* view = wnd->announceBrowser();
    QTextBlock header;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        // The publisher's line is the paragraph directly before the bulletin's own, recognised by
        // comparing the user data pointer of the next block.
        if (block.next().userData() == bulletin)
            header = block;
    }
    ASSERT_TRUE(header.isValid());
    // The layout gives document coordinates; taking off the scroll value turns them into viewport
    // ones. A line at 900 with the view scrolled by 700 lies at 200.
    const QRect headerRect =
        view->document()->documentLayout()->blockBoundingRect(header).toRect().translated(
            0, -view->verticalScrollBar()->value());
    click(wnd, QPoint(headerRect.left() + 90, headerRect.center().y()));
    // Asserted rather than expected, since the next line reads the first entry.
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(ContactsFixture::kMe, cards.cards[0].uid);

    ovtest::ViewMouse mouse(*view);
    // The platform's own report of the click's pointer position first.
    QCoreApplication::processEvents();
    // Beside the card of a known group a click opens the detail, so the hand is expected there.
    // Moving to the publisher's line afterwards checks that the arrow comes back.
    mouse.move(QPoint(bulletin->rect.right() + 6, bulletin->rect.center().y()));
    QCoreApplication::processEvents();
    EXPECT_EQ(Qt::PointingHandCursor, view->viewport()->cursor().shape());
    mouse.move(QPoint(headerRect.left() + 90, headerRect.center().y()));
    QCoreApplication::processEvents();
    EXPECT_EQ(Qt::ArrowCursor, view->viewport()->cursor().shape());
}

TEST_F(AnnounceWndTest, aBulletinPublishedFromTheEditorShowsInTheOpenRoom)
{
    AnnounceWnd* wnd = openRoom(ContactsFixture::kRootGroup, "星河科技有限公司");
    ASSERT_TRUE(wnd);
    // Guarded, because the editor deletes itself once the bulletin is out; the pointer then turns
    // null, which the wait below looks for.
    QPointer<BulletinEditorWnd> editor =
        BulletinEditorWnd::showFor(ContactsFixture::bulletinRoom(), "星河科技有限公司");
    editor->titleEdit()->setText("新公告");
    editor->body()->setPlainText("下周一开始新的考勤制度。");
    QTest::mouseClick(editor->findChild<QPushButton*>("btnPublish"), Qt::LeftButton);
    // Read straight after the click, while the editor still exists; the id must be there without
    // waiting for the server.
    const std::string msgId = editor->sentMsgId();
    ASSERT_FALSE(msgId.empty());
    // Counts the matches instead of stopping at the first as bulletinOf does, so a bulletin shown
    // twice is noticed.
    auto shown = [&] {
        int count = 0;
        for (QTextBlock block = wnd->announceBrowser()->document()->begin(); block.isValid();
             block = block.next()) {
            auto* data = dynamic_cast<TxBlockBulletin*>(static_cast<TxBlockData*>(block.userData()));
            count += data && data->msgId == msgId ? 1 : 0;
        }
        return count;
    };
    // The bulletin is in the room at once, before any wait. The second count, after the editor has
    // gone, checks that the completed sending didn't add it again.
    EXPECT_EQ(1, shown());
    // Once out, the editor closes and the room keeps the bulletin once.
    EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::deleted(editor); }, kNetworkWaitMs));
    EXPECT_EQ(1, shown());
    EXPECT_EQ(QString("新公告"), bulletinOf(wnd, msgId)->title);
}

} // namespace

} // namespace announce_wnd_test
