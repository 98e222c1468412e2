// The history view with a signed-in account: a coloured header above every
// message, the body indented, the yellow frame under the mouse while a hover
// switch is on, compact headers, and the keyword highlighter.
#include "client/chat/MsgRecordBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Skin.h"
#include "client/framework/SrchSytxHlighter.h"
#include "client/framework/WidgetHelpers.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace msg_record_browser_test {

namespace {

// Runs during static initialization, before any test starts; the suite setup then signs in through
// this session.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60171;
const QColor kYellow(255, 255, 0);

// The account and its seeded rooms are shared by the whole suite, since signing in is done once.
// The view is a plain member, so each test gets a new one with its switches in their initial
// state.
class MsgRecordBrowserTest : public ::testing::Test {
protected:
    // The account is signed in before seedStandard() fills it. When the sign-in fails, ASSERT_TRUE
    // returns at once and seed keeps its default value.
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006171", kMe, "孙悦"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // The unique_ptr takes over the User and deletes it when the function ends, which is after
        // signOut() has run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    void SetUp() override
    {
        view.resize(520, 400);
        view.clearMsgs();
    }

    // A message stored in the single chat and written as the history writes it.
    Orvan::RoomMsg write(uint32_t from, const std::string& text)
    {
        // A sender of 0 writes a message of the signed-in account; seed.peer writes one of the
        // other side. The item gets a pointer to stored, which therefore has to outlive the
        // insertMsg call.
        const Orvan::RoomMsg stored = account.addMessage(seed.single, from, 1, text, 1);
        ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &stored);
        view.insertMsg(item);
        return stored;
    }
    // The header paragraphs: those right before a message paragraph.
    std::vector<QTextBlock> headers() const
    {
        std::vector<QTextBlock> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            // The static_cast relies on all block data in this document being TxBlockData. A
            // header has no data of its own, so it is recognised by its successor: header, body,
            // header, body yields two entries. After the last block next() is invalid and its data
            // is null.
            auto* data = static_cast<TxBlockData*>(block.next().userData());
            if (block.next().isValid() && data && isMsgBlockKind(data->kind))
                found.push_back(block);
        }
        return found;
    }
    // The view's own link highlighter is a syntax highlighter too.
    int keywordHighlighters() const
    {
        int count = 0;
        // children() lists direct children only, so a highlighter is counted as long as the view
        // is its parent.
        for (QObject* child : view.children())
            count += dynamic_cast<SrchSytxHlighter*>(child) ? 1 : 0;
        return count;
    }
    // The text with the search mark's orange background.
    QString markedText() const
    {
        // Reads the character formats stored in the document. Formats that a QSyntaxHighlighter
        // sets with setFormat live in the block layout and would not show up here, so the mark has
        // to be in the text itself. Separate marked fragments are joined without a gap.
        QString marked;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().background().color() == QColor(255, 127, 39))
                    marked += it.fragment().text();
            }
        }
        return marked;
    }
    static QTextCharFormat textFormat(const QTextBlock& block)
    {
        // Takes the first fragment as standing for the paragraph, so the block must not be empty.
        return block.begin().fragment().charFormat();
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    MsgRecordBrowser view;
};

ovtest::ChatAccount MsgRecordBrowserTest::account;
ovtest::ChatAccount::Seed MsgRecordBrowserTest::seed;

TEST_F(MsgRecordBrowserTest, everyMessageHasItsOwnHeaderColouredBySender)
{
    const Orvan::RoomMsg own = write(0, "我的");
    const Orvan::RoomMsg other = write(seed.peer, "对方的");
    const Orvan::RoomMsg again = write(seed.peer, "一秒后");

    const std::vector<QTextBlock> found = headers();
    // Two of the three messages come from the same sender in a row; the second of them still gets
    // a header.
    ASSERT_EQ(3u, found.size());
    EXPECT_TRUE(found[0].text().startsWith("孙悦 ")) << found[0].text().toStdString();
    EXPECT_TRUE(found[1].text().startsWith("李娜 ")) << found[1].text().toStdString();
    EXPECT_EQ(QColor("#008040"), textFormat(found[0]).foreground().color());
    EXPECT_EQ(QColor("#0000ff"), textFormat(found[1]).foreground().color());
    EXPECT_EQ(QColor("#0000ff"), textFormat(found[2]).foreground().color());
    for (const QTextBlock& header : found) {
        EXPECT_EQ(0, header.blockFormat().leftMargin());
        // The next block is the message body, set in by 17 pixels from its header.
        EXPECT_EQ(17, header.next().blockFormat().leftMargin());
        EXPECT_EQ(nullptr, header.userData());
    }
    EXPECT_EQ(QString("一秒后"), found[2].next().text());
}

TEST_F(MsgRecordBrowserTest, compactHeadersStartWithTheHoverHighlight)
{
    write(seed.peer, "之前");
    view.setHoverHighlight(true);
    write(seed.peer, "之后");

    const std::vector<QTextBlock> found = headers();
    ASSERT_EQ(2u, found.size());
    // The expected size comes from makeFont, the same unit as the header's font, so any conversion
    // done in there applies to both sides of the comparison.
    const qreal compact = makeFont(QStringLiteral("微软雅黑"), 8).pointSizeF();
    // The first header was written before the switch and must keep its larger or otherwise
    // different size: the switch affects later messages and rewrites nothing.
    EXPECT_NE(compact, textFormat(found[0]).font().pointSizeF());
    EXPECT_EQ(compact, textFormat(found[1]).font().pointSizeF());
}

TEST_F(MsgRecordBrowserTest, theMessageUnderTheMouseIsFramedInYellowWhileAHoverSwitchIsOn)
{
    const Orvan::RoomMsg first = write(seed.peer, "第一条");
    write(seed.peer, "第二条");
    view.show();
    // Grabbing renders the viewport at once, so the layout and a first paint are done before
    // data->rect is read below.
    view.viewport()->grab();
    TxBlockData* data = nullptr;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        auto* found = static_cast<TxBlockData*>(block.userData());
        if (found && found->msgId == first.id)
            data = found;
    }
    ASSERT_TRUE(data);
    const QRect text = data->rect;
    ASSERT_FALSE(text.isEmpty());
    // Beside the text's right end, inside the 17 px the frame reaches past it.
    const QPoint tail(text.right() + 12, text.center().y());
    // 22 pixels is 5 beyond the 17 pixel reach, so this point has to stay free of the frame.
    const QPoint past(text.right() + 22, text.center().y());
    ovtest::ViewMouse mouse(view);

    // The control: with both switches off the mouse over the text must not bring up a frame.
    mouse.move(text.center());
    EXPECT_NE(kYellow, view.viewport()->grab().toImage().pixelColor(tail));

    // Each switch is tried alone and turned off again at the end of its round, so the second round
    // cannot pass on what the first left on.
    for (int which = 0; which < 2; ++which) {
        which == 0 ? view.setHoverFrame(true) : view.setHoverHighlight(true);
        mouse.move(text.center());
        const QImage framed = view.viewport()->grab().toImage();
        EXPECT_EQ(kYellow, framed.pixelColor(tail)) << which;
        EXPECT_NE(kYellow, framed.pixelColor(past)) << which;
        if (which == 1)
            ovtest::saveScreenshot(framed, "MsgRecordBrowserHoverFrame");
        which == 0 ? view.setHoverFrame(false) : view.setHoverHighlight(false);
    }

    view.setHoverFrame(true);
    // Two pixels above the bottom edge the mouse is clear of the first message. The switch is
    // still on, so only the mouse position can take the frame away.
    mouse.move(QPoint(text.center().x(), view.viewport()->height() - 2));
    EXPECT_NE(kYellow, view.viewport()->grab().toImage().pixelColor(tail));
    view.setHoverFrame(false);
    EXPECT_TRUE(view.toolTip().isEmpty());
}

TEST_F(MsgRecordBrowserTest, oneKeywordHighlighterAtATime)
{
    write(seed.peer, "项目进度");
    view.setKeyword("进度");
    // A keyword alone creates no highlighter; that waits for setKeywordHighlight(true).
    EXPECT_EQ(nullptr, view.keywordHighlighter());

    view.setKeywordHighlight(true);
    // Switching on a second time must not add another highlighter.
    view.setKeywordHighlight(true);
    EXPECT_EQ(1, keywordHighlighters());
    ASSERT_TRUE(view.keywordHighlighter());
    // Sets the keyword again now that a highlighter exists. The text holds it once, so the marked
    // text is exactly the keyword.
    view.setKeyword("进度");
    EXPECT_EQ(QString("进度"), markedText());

    view.setKeywordHighlight(false);
    EXPECT_EQ(nullptr, view.keywordHighlighter());
    // No event loop runs between the switch and this count, so a highlighter removed with
    // deleteLater() would still be a child and be counted.
    EXPECT_EQ(0, keywordHighlighters());
}

} // namespace

} // namespace msg_record_browser_test
