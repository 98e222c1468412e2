// The message view base with a signed-in account: track events of mouse
// steps over seeded card messages, links handed to the shell's opener,
// mention clicks opening a profile card, Ctrl+C and picture double clicks.
#include "client/chat/BaseChatBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxBlockCardData.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatTestView.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/TrackRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ShellRecorder.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextBlock>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace base_chat_browser_test {

namespace {

// A namespace-scope initialiser, so the client is installed before gtest starts the suite that
// signs in through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60111;

using Codes = std::vector<int>;

// For checks where only the presence of a code matters; tests that also care about order compare
// the whole list.
bool has(const Codes& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class BaseChatBrowserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006111", kMe, "周明"));
        seed = account.seedStandard();
    }
    // The user is deleted when the unique_ptr goes out of scope, which is after signOut has run.
    static void TearDownTestSuite()
    {
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // Builds the card paragraph by hand instead of through writeMessage, so the test holds the
    // card itself and can read its buttons' flags. The message is set before the card is written
    // to the view.
    TxBlockCardData* writeCard(const std::string& msgId)
    {
        const Orvan::RoomMsg msg = account.message(msgId);
        const ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &msg);
        auto* card = new TxBlockCardData(&view);
        card->setMsgItem(item);
        view.writeObject(card);
        return card;
    }
    TxBlockData* writeText(const std::string& msgId)
    {
        return view.writeMessage(account.message(msgId), Orvan::ROOM_TYPE_CHAT);
    }
    // The first character position of the paragraph of data.
    QTextBlock blockOf(const TxBlockData* data)
    {
        // Compares user data by pointer, so two paragraphs of the same message stay distinct. Data
        // that is not in the document gives an invalid block.
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            if (block.userData() == data)
                return block;
        }
        return QTextBlock();
    }
    void pressCtrlC()
    {
        // Only the key press is sent, and straight to the view, so neither keyboard focus nor an
        // active window is needed. sendEvent returns after the key was handled, so the clipboard
        // can be read at once.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        QApplication::sendEvent(&view, &press);
    }
    // The cursor starts with its anchor at the paragraph's first character and is extended to its
    // end, so the selection stops short of the paragraph separator and takes in nothing of the
    // next message.
    void selectBlock(const TxBlockData* data)
    {
        const QTextBlock block = blockOf(data);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    // Has to stay declared before the mouse and the recorder: members are initialised in this
    // order, and both of those are built on the view.
    ovtest::ChatTestView view;
    ovtest::ViewMouse mouse{view};
    ovtest::TrackRecorder track{view};
};

ovtest::ChatAccount BaseChatBrowserTest::account;
ovtest::ChatAccount::Seed BaseChatBrowserTest::seed;

TEST_F(BaseChatBrowserTest, MovesPressesAndLeavesRaiseTheirTrackEvents)
{
    TxBlockCardData* first = writeCard(seed.card);
    TxBlockCardData* second = writeCard(seed.orgCard);
    // The view has to be painted before the mouse helper is asked for positions, because painting
    // gives the messages their rectangles.
    view.grabView();
    const QPoint onFirst = mouse.onButton(*first->buttons.front());
    const QPoint onSecond = mouse.onButton(*second->buttons.front());
    // If both points were the same, the move between them would cross nothing and the lists below
    // would prove nothing.
    ASSERT_NE(onFirst, onSecond);

    mouse.move(onFirst);
    EXPECT_EQ(first->buttons.front()->flags, TxButton::Hovered);
    track.clear();
    // Straight from one message's button onto the other's.
    mouse.move(onSecond);
    // The order counts as much as the codes: 5 and 4 come first, then 1 and 6. Entry 1, the 4,
    // still carries the first card's id although the mouse is already over the second.
    EXPECT_EQ((Codes{5, 4, 1, 6}), track.codes());
    EXPECT_EQ(seed.card, track.entries[1].msgId) << "4 is raised while the left paragraph is tracked";
    EXPECT_EQ(1, track.entries[3].buttonId);
    EXPECT_EQ(0, first->buttons.front()->flags);
    EXPECT_EQ(TxButton::Hovered, second->buttons.front()->flags);
    EXPECT_EQ(Qt::PointingHandCursor, view.viewport()->cursor().shape());

    // A press on one message and a release on the other: no click at all.
    track.clear();
    mouse.press(onFirst);
    // Exactly Pressed, without Hovered: the press is sent straight to the first card while the
    // last move was onto the second. In the drag test below a move comes first, and both flags are
    // set.
    EXPECT_EQ(TxButton::Pressed, first->buttons.front()->flags);
    mouse.release(onSecond);
    EXPECT_FALSE(has(track.codes(), 2));
    EXPECT_FALSE(has(track.codes(), 7));

    // A press and release on one button: click, then button click.
    track.clear();
    mouse.click(onSecond);
    EXPECT_EQ((Codes{2, 7}), track.codes());
    EXPECT_EQ(seed.orgCard, track.entries[1].msgId);
    // The click does not end the tracking; the button under the mouse stays the tracked one.
    EXPECT_EQ(1, view.trackedButtonId());

    // Leaving the viewport and coming back onto the same message.
    track.clear();
    mouse.leave();
    EXPECT_EQ(0, second->buttons.front()->flags);
    EXPECT_EQ(Qt::ArrowCursor, view.viewport()->cursor().shape());
    mouse.move(onSecond);
    // One list for both steps, as it is not cleared in between. Unlike the crossing from card to
    // card, which gave 5, 4, 1, 6, leaving the viewport and returning to the same message raises
    // no 4.
    EXPECT_EQ((Codes{5, 1, 6}), track.codes());

    // resetTracker forgets the buttons.
    EXPECT_TRUE(view.resetTracker());
    EXPECT_EQ(0, view.trackedButtonId());
}

TEST_F(BaseChatBrowserTest, DraggingOffAButtonClearsItsMarksAndClicksOnlyTheMessage)
{
    TxBlockCardData* card = writeCard(seed.card);
    view.grabView();
    const QPoint onButton = mouse.onButton(*card->buttons.front());
    mouse.move(onButton);
    mouse.press(onButton);
    EXPECT_EQ(TxButton::Hovered | TxButton::Pressed, card->buttons.front()->flags);
    track.clear();
    // Still on the same card and at the button's height, but 20 pixels in from the card's left
    // edge, so the drag leaves the button without leaving the message.
    const QPoint offButton(card->rect.left() + 20, onButton.y());
    mouse.move(offButton);
    EXPECT_EQ((Codes{5, 6}), track.codes());
    EXPECT_EQ(0, card->buttons.front()->flags) << "the pressed mark goes with the hover mark";
    mouse.release(offButton);
    // The release adds a 2 but no 7: press and release share the message, not the button.
    EXPECT_EQ((Codes{5, 6, 2}), track.codes());
    EXPECT_EQ(seed.card, track.entries.back().msgId);
}

TEST_F(BaseChatBrowserTest, ContextMenuIsSwallowedOnlyWhenAReceiverHandlesIt)
{
    TxBlockData* text = writeText(seed.received);
    view.grabView();
    QSignalSpy menus(&view, &QWidget::customContextMenuRequested);
    // With this policy Qt answers a context menu event that reaches the widget's default handling
    // with customContextMenuRequested, so the spy shows whether the event got that far.
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    mouse.contextMenu(mouse.onMessage(*text));
    EXPECT_EQ((Codes{8}), track.codes());
    EXPECT_EQ(seed.received, track.entries[0].msgId);
    EXPECT_EQ(1, menus.count()) << "not handled: the view's own menu follows";
    track.handleContextMenu = true;
    mouse.contextMenu(mouse.onMessage(*text));
    // The count stays at 1 instead of rising to 2, because the recorder now reports the menu as
    // handled.
    EXPECT_EQ(1, menus.count());
}

TEST_F(BaseChatBrowserTest, ANameLineCountsAsTheMessageBelowIt)
{
    view.writeMessage(account.message(seed.groupReceived), Orvan::ROOM_TYPE_GROUPCHAT);
    view.grabView();
    // A group message puts the sender's name in a paragraph of its own, so the name line is the
    // one just before the last. The kind is asserted to make sure that the right paragraph is
    // hovered.
    const QTextBlock nameLine = view.document()->lastBlock().previous();
    ASSERT_EQ(TxPlainBlock, static_cast<TxBlockData*>(nameLine.userData())->kind);
    const QRect line = view.document()->documentLayout()->blockBoundingRect(nameLine).toRect();
    mouse.move(QPoint(line.left() + 60, line.center().y()));
    ASSERT_FALSE(track.entries.empty());
    mouse.move(QPoint(line.left() + 61, line.center().y()));
    // The mouse never touches the message body, yet the latest event carries the id of the message
    // under the name line.
    EXPECT_EQ(seed.groupReceived, track.entries.back().msgId);
}

struct LinkCase {
    const char* href;
    const char* opened; // empty: nothing opens
};

// Needs no account or view, since webLinkOf is static and works on the URL alone.
class WebLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLinkTest, OnlyWebSchemesOpen)
{
    EXPECT_EQ(QString::fromUtf8(GetParam().opened),
              TextBrowser::webLinkOf(QUrl(QString::fromUtf8(GetParam().href))));
}

INSTANTIATE_TEST_SUITE_P(Links, WebLinkTest,
                         ::testing::Values(LinkCase{"example.com", "http://example.com"},
                                           LinkCase{"www.example.com/a?b=1", "http://www.example.com/a?b=1"},
                                           LinkCase{"https://example.com/x", "https://example.com/x"},
                                           LinkCase{"HTTP://example.com", "http://example.com"},
                                           LinkCase{"ftp://files.example.com/a", "ftp://files.example.com/a"},
                                           LinkCase{"file:///usr/share/applications/x.desktop", ""},
                                           LinkCase{"\\\\server\\share", ""},
                                           LinkCase{"javascript:alert(1)", ""},
                                           LinkCase{"smb://server/share", ""}));

TEST_F(BaseChatBrowserTest, ClickedLinksReachTheShellOpenerOnlyForTheWeb)
{
    ovtest::ShellRecorder shell;
    auto* data = new TxBlockData(TxTipBlock, &view);
    // The links share one paragraph, so a click can be aimed at each by its offset in the block's
    // text.
    view.writeBlock(data,
                    QStringLiteral("<a href=\"example.com\">example.com</a> "
                                   "<a href=\"file:///usr/share/applications/x.desktop\">打开文件</a> "));
    const QTextBlock block = blockOf(data);
    // The verification tip's link, written as its writer writes it.
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    QTextCharFormat verify;
    verify.setAnchor(true);
    verify.setAnchorHref(QStringLiteral("verify"));
    verify.setAnchorNames({QStringLiteral("verify")});
    end.insertText(QStringLiteral("发送验证请求"), verify);
    view.grabView();
    // Clicks midway between the cursor positions before and after the character, so the point lies
    // inside the glyph and not on the border of its neighbour. With the cursor at 40 and then at
    // 52, the click lands at 46. Both positions must be on the same line.
    const auto clickOnCharacter = [&](int offset) {
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + offset);
        const QRect left = view.cursorRect(cursor);
        cursor.setPosition(block.position() + offset + 1);
        const QRect right = view.cursorRect(cursor);
        mouse.click(QPoint((left.left() + right.left()) / 2, left.center().y()));
    };
    const QString text = block.text();
    clickOnCharacter(text.indexOf(QStringLiteral("ample")));
    EXPECT_EQ((QList<QUrl>{QUrl("http://example.com")}), shell.urls);
    // This link has no scheme, just like example.com, which webLinkOf would turn into a web
    // address. The count staying at 1 shows that it is kept away from the opener.
    clickOnCharacter(text.indexOf(QStringLiteral("验证")));
    clickOnCharacter(text.indexOf(QStringLiteral("文件")));
    EXPECT_EQ(1, shell.urls.size()) << shell.urls.last().toString().toStdString();
    EXPECT_TRUE(shell.files.isEmpty());
}

TEST_F(BaseChatBrowserTest, AMentionOpensTheCardOnlyOnAPressAndReleaseAtOnePoint)
{
    ovtest::ProfileCardRecorder cards;
    auto* data = new TxBlockData(TxTextBlock, &view);
    data->senderUid = seed.peer;
    view.writeMention(data, QStringLiteral("请看一下 "), seed.members[1], QStringLiteral("王磊"));
    view.grabView();
    const QTextBlock block = blockOf(data);
    TxAtSomeBodyData* mention = nullptr;
    // A mention is an inline object in the text, so its data is reached through the character
    // format of its fragment. The last match wins, and here there is just one.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == TxAtSomeBodyObjectType)
            mention =
                qvariant_cast<TxAtSomeBodyData*>(it.fragment().charFormat().property(TxAtSomeBodyProperty));
    }
    ASSERT_NE(nullptr, mention);
    // Keeps the two points below apart: at the smallest accepted width of 21 they lie 4 and 16
    // pixels from the left edge.
    ASSERT_GT(mention->rect.width(), 20);
    const QPoint inLeftHalf(mention->rect.left() + 4, mention->rect.center().y());
    const QPoint inRightHalf(mention->rect.right() - 4, mention->rect.center().y());

    mouse.press(inLeftHalf);
    mouse.move(inRightHalf);
    mouse.release(inRightHalf);
    EXPECT_TRUE(cards.cards.empty()) << "a drag within the mention opens nothing";

    // The same two points as in the drag, now each with its own press and release, which shows
    // that the drag failed for moving and not for where it began or ended.
    for (const QPoint& point : {inLeftHalf, inRightHalf}) {
        cards.cards.clear();
        mouse.click(point);
        ASSERT_EQ(1u, cards.cards.size());
        EXPECT_EQ(seed.members[1], cards.cards[0].uid);
        // The mention was written without a group, so the card opens for the user alone.
        EXPECT_EQ(0u, cards.cards[0].groupId);
        EXPECT_EQ(0u, cards.cards[0].memberId);
    }
    // A click beside the mention opens nothing.
    cards.cards.clear();
    mouse.click(QPoint(mention->rect.left() - 30, mention->rect.center().y()));
    EXPECT_TRUE(cards.cards.empty());
}

TEST_F(BaseChatBrowserTest, CtrlCCopiesTextHtmlOrPicture)
{
    TxBlockData* plain = writeText(seed.ownRead);
    TxBlockData* withEmoticon = writeText(seed.received);
    const std::string picturePath = account.writePicture("copy-me", 60, 40, QColor("#2888e2"));
    auto* picture = new TxBlockData(TxImageBlock, &view);
    view.writeBlock(picture, QStringLiteral("<img src=\"%1\"/>").arg(QString::fromStdString(picturePath)));
    view.grabView();

    selectBlock(plain);
    pressCtrlC();
    // Fetched again after every copy, because new clipboard content replaces the old object and an
    // earlier pointer may no longer be valid.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    EXPECT_EQ(QStringLiteral("好的"), copied->text());
    EXPECT_FALSE(copied->hasHtml());

    selectBlock(withEmoticon);
    pressCtrlC();
    copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied->hasHtml());
    // The emoticon survives as an image reference into the program's resources, which plain text
    // could not carry. The message without one, copied above, offers no HTML.
    EXPECT_TRUE(copied->html().contains(QStringLiteral(":/Res/FaceMgr/em/")));

    selectBlock(picture);
    pressCtrlC();
    // A selection of just a picture puts the image itself on the clipboard, at the 60 by 40 size
    // it was written with.
    EXPECT_EQ(QSize(60, 40), QApplication::clipboard()->image().size());
}

TEST_F(BaseChatBrowserTest, DoubleClickOnAPictureAsksToViewIt)
{
    const std::string path = account.writePicture("view-me", 80, 60, QColor("#4a9eea"));
    auto* picture = new TxBlockData(TxImageBlock, &view);
    picture->senderUid = seed.peer;
    view.writeBlock(picture, QStringLiteral("<img src=\"%1\"/>").arg(QString::fromStdString(path)));
    // The second picture comes from the program's own resources, marked by the leading colon in
    // its path; the first is a file on disk.
    auto* resource = new TxBlockData(TxImageBlock, &view);
    resource->senderUid = seed.peer;
    view.writeBlock(resource, QStringLiteral("<img src=\":/Res/ChatFrame/loadMsg.png\"/>"));
    view.grabView();
    QSignalSpy viewed(&view, &TextBrowser::viewImage);

    mouse.doubleClick(picture->rect.center());
    ASSERT_EQ(1, viewed.count());
    EXPECT_EQ(QString::fromStdString(path), viewed.at(0).at(0).toString());
    mouse.doubleClick(resource->rect.center());
    EXPECT_EQ(1, viewed.count()) << "pictures of the program are never shown";
    // On the picture but outside the message's painted rectangle (shrunk
    // here, as a narrower paint would leave it): nothing.
    const QPoint onPicture = picture->rect.center();
    // The new rectangle starts 5 pixels right of and below the click. With the click at (100, 80)
    // it covers 105 to 108 by 85 to 88, so the picture in the layout is hit while the message's
    // rectangle is missed.
    picture->rect = QRect(onPicture + QPoint(5, 5), QSize(4, 4));
    mouse.doubleClick(onPicture);
    EXPECT_EQ(1, viewed.count());
}

TEST_F(BaseChatBrowserTest, TransferReportsAndWheelStepsAreRaisedForListeners)
{
    QSignalSpy offline(&view, &BaseChatBrowser::fileTransfer);
    QSignalSpy sent(&view, &BaseChatBrowser::p2pfileSend);
    QSignalSpy received(&view, &BaseChatBrowser::p2pfileRecv);
    Orvan::FileInfo info;
    // A recognisable id, to prove that the signal carries the structure passed in and not a
    // default one.
    info.id = 42;
    view.emitFileTransfer(info, Orvan::FileInfoExt());
    Orvan::P2PFtSendInfo send;
    send.trans_id = "t-1";
    view.emitP2pFileSend(seed.single, send);
    view.emitP2pFileRecv(seed.single, Orvan::P2PFtRecvInfo());
    ASSERT_EQ(1, offline.count());
    EXPECT_EQ(42, offline.at(0).at(0).value<Orvan::FileInfo>().id);
    ASSERT_EQ(1, sent.count());
    // Argument 0 is the conversation, argument 1 the transfer's structure.
    EXPECT_EQ("t-1", sent.at(0).at(1).value<Orvan::P2PFtSendInfo>().trans_id);
    EXPECT_EQ(1, received.count());

    QSignalSpy scrolled(&view, &BaseChatBrowser::viewportScrolled);
    // Only the angle delta is set. The signal has to hand on its vertical part unchanged, sign
    // included.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    ASSERT_EQ(1, scrolled.count());
    EXPECT_EQ(-120, scrolled.at(0).at(0).toInt());
}

TEST_F(BaseChatBrowserTest, ClearingTheViewFreesTheMentionsOfItsMessages)
{
    for (uint32_t uid : {seed.members[1], seed.members[2]})
        view.writeMention(new TxBlockData(TxTextBlock, &view), QStringLiteral("请看 "), uid,
                          QStringLiteral("同事"));
    view.grabView();
    EXPECT_EQ(2u, view.mentionObject()->count());
    view.clearMsgs();
    // Clearing the view has to empty the mention object as well. If the two old entries stayed,
    // the count after the next mention would be 3 and not 1.
    EXPECT_EQ(0u, view.mentionObject()->count());
    view.writeMention(new TxBlockData(TxTextBlock, &view), QStringLiteral("再看 "), seed.members[1],
                      QStringLiteral("王磊"));
    view.grabView();
    EXPECT_EQ(1u, view.mentionObject()->count());
}

TEST_F(BaseChatBrowserTest, LocateMsgFindsTheFirstParagraphAndNothingAfterClear)
{
    writeText(seed.ownRead);
    TxBlockData* target = writeText(seed.ownUnread);
    view.locateMsg(seed.ownUnread);
    // The cursor lands in the very paragraph written for the message, not in the one before it.
    // The pointer is not used again after the clear below, which removes that paragraph.
    EXPECT_EQ(target, view.textCursor().block().userData());
    view.clearMsgs();
    view.locateMsg(seed.ownUnread);
    // The cleared document still has one empty paragraph, but without user data, so an unknown id
    // leaves the cursor on nothing.
    EXPECT_EQ(nullptr, view.textCursor().block().userData());
    EXPECT_TRUE(view.moveInsertCursorToEnd());
    EXPECT_EQ(0, view.insertCursor().position());
}

} // namespace

} // namespace base_chat_browser_test
