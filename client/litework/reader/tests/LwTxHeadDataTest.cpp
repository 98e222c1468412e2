// The work header: what it draws, where its links sit between paints, and
// that only the creator's read count is a link.
#include "client/litework/reader/LwTxHeadData.h"

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "core/litework/LwRecords.h"
#include "testing/LocalTime.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lw_tx_head_data_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

// Installed during static initialisation and therefore ahead of User::init() in SetUpTestSuite.
// The read count test relies on the current user being kMe.
ContactsFixture* const contacts = ContactsFixture::install();

// A header is filled by setUp() and then painted at a chosen top and scroll offset. Link
// rectangles are read after a paint, since that is what places them.
class LwTxHeadDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    static LWCORE::LW_ARTICLE_DATA task(uint32_t creator)
    {
        LWCORE::LW_ARTICLE_DATA w;
        w.type = 1;
        w.workid = 7001;
        w.creatorid = creator;
        // 59,999 ms past 09:05 is one millisecond short of 09:06, so a header that rounded to
        // minutes would show the wrong one.
        w.ctime = ovtest::localMs(2024, 3, 7, 9, 5) + 59999;
        // One id is listed twice and the order is not ascending, so this one list exercises both
        // sorting and the removal of duplicates.
        w.taskuids = {ContactsFixture::kWangLei, ContactsFixture::kLiNa, ContactsFixture::kWangLei};
        w.sendscope = {ContactsFixture::kLiuYang};
        return w;
    }
    // The name is set before setArticle, and the author link has it as its caption without a
    // paint. The readers come last and show up as the count of 2 in the next paint.
    static void setUp(LwTxHeadData& head, const LWCORE::LW_ARTICLE_DATA& w)
    {
        head.authorName = QStringLiteral("李娜");
        head.setArticle(w);
        head.readers = {ContactsFixture::kWangLei, ContactsFixture::kLiNa};
    }
    // One paint of the header at (left, top) of the viewport with the view
    // scrolled by that much.
    std::unique_ptr<PaintRecorder> paint(LwTxHeadData& head, int top, int scrolled)
    {
        auto rec = std::make_unique<PaintRecorder>(QSize(600, 400));
        QPainter painter(rec.get());
        head.paintBlock(&painter, QRect(10, top, 560, 40), doc.firstBlock(), scrolled);
        return rec;
    }

    QTextDocument doc;
};

TEST_F(LwTxHeadDataTest, setArticleKeepsTheListsSortedWithoutDuplicates)
{
    LwTxHeadData head;
    LWCORE::LW_ARTICLE_DATA w = task(ContactsFixture::kLiNa);
    w.taskstatus = 1;
    setUp(head, w);
    // The checks here run without a paint: setArticle alone fills the lists, the closed flag, the
    // work id and the author's caption.
    EXPECT_EQ((std::vector<uint32_t>{ContactsFixture::kLiNa, ContactsFixture::kWangLei}),
              head.taskMemberIds());
    EXPECT_EQ((std::vector<uint32_t>{ContactsFixture::kLiuYang}), head.scopeUserIds());
    EXPECT_TRUE(head.closed);
    EXPECT_EQ(7001, head.workId);
    EXPECT_EQ(QStringLiteral("李娜"), head.button(LwTxHeadData::AuthorId)->caption);
}

TEST_F(LwTxHeadDataTest, drawsAuthorTimeAndTheCountOfTheKind)
{
    struct Case {
        int type;
        const char* members;
    };
    // Type 1 counts the task members, 2 after the double id is dropped from 3; types 0 and 2 count
    // the one user in sendscope. The leading spaces belong to the drawn text.
    const Case cases[] = {{1, "       2人"}, {0, "       1人"}, {2, "       1人"}};
    for (const Case& c : cases) {
        LwTxHeadData head;
        LWCORE::LW_ARTICLE_DATA w = task(ContactsFixture::kLiNa);
        w.type = c.type;
        setUp(head, w);
        const auto rec = paint(head, 50, 0);
        EXPECT_TRUE(rec->findText(QStringLiteral("李娜"))) << rec->allText().toStdString();
        EXPECT_TRUE(rec->findText(QStringLiteral("2024-03-07 09:05"))) << "minutes of the time, not rounded";
        EXPECT_TRUE(rec->findText(QString::fromUtf8(c.members)))
            << c.type << ": " << rec->allText().toStdString();
        ASSERT_EQ(1u, rec->pictures().size()) << "the scope or member icon";
        // The icon depends on the type as well: 18 by 13 for type 1, 20 by 12 for the other two.
        EXPECT_EQ(QSize(c.type == 1 ? 18 : 20, c.type == 1 ? 13 : 12),
                  rec->pictures()[0].target.size().toSize());
    }
}

TEST_F(LwTxHeadDataTest, linksMoveToDocumentCoordinatesAfterEachPaint)
{
    LwTxHeadData head;
    setUp(head, task(ContactsFixture::kLiNa));
    // Viewport top 60 with 200 scrolled: the paragraph is at 260 in the document.
    paint(head, 60, 200);
    const QRect author = head.button(LwTxHeadData::AuthorId)->rect;
    // x is the left edge 10 plus 2; y is 60 + 200 for the paragraph plus 10 within it.
    EXPECT_EQ(QPoint(12, 270), author.topLeft());
    EXPECT_EQ(LwTxHeadData::AuthorId, head.hitTest(author.center().x(), author.center().y())->id);
    EXPECT_FALSE(head.hitTest(author.center().x(), author.center().y() - 200))
        << "not in viewport coordinates";

    // The next paint places them again, it does not add up.
    paint(head, 60, 200);
    EXPECT_EQ(author, head.button(LwTxHeadData::AuthorId)->rect);
    const QRect members = head.button(LwTxHeadData::MembersId)->rect;
    // Probes just inside the right edge, so the link must react over its full width.
    EXPECT_EQ(LwTxHeadData::MembersId, head.hitTest(members.right() - 1, members.center().y())->id);
}

TEST_F(LwTxHeadDataTest, onlyTheCreatorSeesTheReadCountAsALink)
{
    // The cases below mean creator and non-creator only if the signed-in user really is kMe.
    ASSERT_EQ(ContactsFixture::kMe, User::instance(false)->uid);
    struct Case {
        uint32_t creator;
        bool link;
    };
    for (const Case& c : {Case{ContactsFixture::kMe, true}, Case{ContactsFixture::kLiNa, false}}) {
        LwTxHeadData head;
        setUp(head, task(c.creator));
        const auto rec = paint(head, 50, 30);
        const PaintRecorder::Text* count = rec->findText(QStringLiteral("已读：2人"));
        ASSERT_TRUE(count) << rec->allText().toStdString();
        EXPECT_EQ(c.link ? QColor("#2786e4") : QColor("#aaaaaa"), count->pen);
        const QRect read = head.button(LwTxHeadData::ReadersId)->rect;
        // For anyone but the creator the link keeps an empty rectangle, which leaves hitTest
        // nothing to find although the count is drawn.
        EXPECT_EQ(c.link, !read.isEmpty());
        // The point is taken from the drawn text, because a plain count has no rectangle to aim
        // at: half its width to the right, 3 pixels above the baseline, and 30 down for the scroll
        // offset.
        const int x = qRound(count->baseline.x() + count->width / 2);
        const int y = qRound(count->baseline.y()) - 3 + 30;
        TxButton* hit = head.hitTest(x, y);
        EXPECT_EQ(c.link ? LwTxHeadData::ReadersId : 0, hit ? hit->id : 0) << c.creator;
    }
}

} // namespace

} // namespace lw_tx_head_data_test
