// A reply's two decorated lines and the replies header: avatar, answer icon,
// the author's delete link and its deleted mark, and the reply count.
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/LwTxReplyHeadData.h"

#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_tx_reply_data_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

ContactsFixture* const contacts = ContactsFixture::install();

// The paragraph in viewport coordinates. With QRect's inclusive edges right() is 52 + 400 - 1 =
// 451, from which the place of the answer icon is worked out.
const QRect kLine(52, 80, 400, 18);
const int kScrolled = 120;

// One LwTxReplyData serves both lines of a reply; the block passed to paintBlock decides which is
// drawn. Paints use viewport coordinates and hit tests document coordinates, kScrolled apart.
class LwTxReplyDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwTxReplyDataTest()
    {
        // A new document already has one block, so a single insert makes the two lines. Their user
        // states tell the reply which one it is painting.
        QTextCursor(&doc).insertBlock();
        doc.firstBlock().setUserState(LwTxReplyData::AuthorLine);
        doc.lastBlock().setUserState(LwTxReplyData::TimeLine);
    }

    static LWCORE::LW_REPLY_DATA reply(uint32_t author)
    {
        LWCORE::LW_REPLY_DATA r;
        r.workid = 7001;
        r.replyid = 9001;
        r.fromuid = author;
        r.html = "收到";
        return r;
    }
    std::unique_ptr<PaintRecorder> paint(LwTxReplyData& data, const QTextBlock& line)
    {
        auto rec = std::make_unique<PaintRecorder>(QSize(600, 400));
        QPainter painter(rec.get());
        data.paintBlock(&painter, kLine, line, kScrolled);
        return rec;
    }
    // Expects a rectangle in viewport coordinates and moves its centre down by the scroll offset,
    // as hitTest works in the document. Needs a paint beforehand, which places the links.
    TxButton* hitInDocument(LwTxReplyData& data, const QRect& viewportRect)
    {
        const QPoint centre = viewportRect.center() + QPoint(0, kScrolled);
        return data.hitTest(centre.x(), centre.y());
    }

    QTextDocument doc;
};

TEST_F(LwTxReplyDataTest, theAuthorLineShowsTheAvatarAsALinkToTheCard)
{
    LwTxReplyData data;
    data.setReply(reply(ContactsFixture::kLiNa));
    const auto rec = paint(data, doc.firstBlock());
    ASSERT_EQ(1u, rec->pictures().size());
    // The avatar is 40 high while the line has 18, so it reaches well below the line it belongs
    // to.
    const QRect avatar(kLine.left(), kLine.top() + 2, 40, 40);
    EXPECT_EQ(avatar, rec->pictures()[0].target.toRect());
    TxButton* hit = hitInDocument(data, avatar);
    ASSERT_TRUE(hit);
    EXPECT_EQ(LwTxReplyData::AvatarId, hit->id);
    EXPECT_EQ(ContactsFixture::kLiNa, data.replyUserId());
}

TEST_F(LwTxReplyDataTest, onlyTheAuthorMayDeleteAndADeletedReplyLosesItsLink)
{
    LwTxReplyData others;
    others.setReply(reply(ContactsFixture::kLiNa));
    EXPECT_FALSE(others.canDelete());
    // Painted first, so that the miss below shows a link withheld from others and not one that was
    // still waiting for its place.
    paint(others, doc.lastBlock());
    const QRect deleteLink(kLine.left() + 180, kLine.top(), 26, 16);
    EXPECT_FALSE(hitInDocument(others, deleteLink));

    LwTxReplyData own;
    own.setReply(reply(ContactsFixture::kMe));
    ASSERT_TRUE(own.canDelete());
    auto rec = paint(own, doc.lastBlock());
    TxButton* hit = hitInDocument(own, deleteLink);
    ASSERT_TRUE(hit);
    EXPECT_EQ(LwTxReplyData::DeleteId, hit->id);
    EXPECT_TRUE(rec->findText(QStringLiteral("删除")));
    EXPECT_FALSE(rec->findText(QStringLiteral("已删除")));

    // Being told that the reply is valid must not mark it as deleted.
    own.setValid(true);
    EXPECT_FALSE(own.deleted());
    own.setValid(false);
    // Painted again, because the paint before had placed the link exactly where the hit test now
    // expects nothing.
    rec = paint(own, doc.lastBlock());
    EXPECT_TRUE(own.deleted());
    EXPECT_FALSE(hitInDocument(own, deleteLink)) << "where the link was, nothing reacts";
    // The drawn mark contains these two characters, so this check depends on findText comparing
    // whole texts rather than parts of them.
    EXPECT_FALSE(rec->findText(QStringLiteral("删除")));
    const PaintRecorder::Text* mark = rec->findText(QStringLiteral("已删除"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(QColor(255, 0, 0), mark->pen);
    // The mark starts at x = 182, 50 pixels left of where the link began, so it does not simply
    // take over the link's place.
    EXPECT_NEAR(kLine.left() + 130, mark->baseline.x(), 1);
}

TEST_F(LwTxReplyDataTest, theTimeLineHasTheAnswerIconRightOfTheParagraph)
{
    LwTxReplyData data;
    data.setReply(reply(ContactsFixture::kLiNa));
    const auto rec = paint(data, doc.lastBlock());
    // x = 451 + 40 = 491 and y = 83. The icon lies outside the paragraph's rectangle but must
    // still react.
    const QRect answer(kLine.right() + 40, kLine.top() + 3, 16, 16);
    // One picture means that the avatar is not drawn a second time on this line.
    ASSERT_EQ(1u, rec->pictures().size());
    EXPECT_EQ(answer, rec->pictures()[0].target.toRect());
    TxButton* hit = hitInDocument(data, answer);
    ASSERT_TRUE(hit);
    EXPECT_EQ(LwTxReplyData::AnswerId, hit->id);
}

TEST_F(LwTxReplyDataTest, theRepliesHeaderShowsTheCountAsALinkAndTheAnchorALine)
{
    LwTxReplyHeadData count(LwTxReplyHeadData::CountMode);
    LwTxReplyHeadData anchor(LwTxReplyHeadData::SeparatorMode);
    // The pass with 0 runs before setReplyCount is ever called and so checks the initial count;
    // the pass with 3 changes the same object.
    for (int n : {0, 3}) {
        if (n > 0)
            count.setReplyCount(n);
        PaintRecorder rec(QSize(600, 400));
        {
            // The inner scope destroys the painter, and so ends the painting, before the recorder
            // is read.
            QPainter painter(&rec);
            count.paintBlock(&painter, QRect(30, 40, 400, 20), doc.firstBlock(), 100);
            anchor.paintBlock(&painter, QRect(0, 60, 400, 20), doc.firstBlock(), 100);
        }
        const QString caption = QStringLiteral("全部%1条回复").arg(n);
        // Both objects painted into this recorder, so an exact match also shows that the separator
        // draws no text.
        EXPECT_EQ(caption, rec.allText());
        // 5 pixels inside the count's corner: x = 30 + 5, y = 40 + 5 + 100 for the scroll offset.
        // The point for the separator is found the same way from (0, 60).
        TxButton* hit = count.hitTest(35, 145);
        ASSERT_TRUE(hit);
        EXPECT_EQ(LwTxReplyHeadData::CountId, hit->id);
        EXPECT_FALSE(anchor.hitTest(5, 165));
    }
}

} // namespace

} // namespace lw_tx_reply_data_test
