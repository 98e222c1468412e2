// The daily-log card: the kind's icon and coloured name by the exact kind
// name, the time and send state on the first line, the summary below, no
// picture and no title; and the knowledge card, a task card that is never
// closed.
#include "client/litework/lists/LwDaliyDelegate.h"

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwtKnowledgeDelegate.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "client/litework/lists/tests/LwCardTestKit.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "testing/LocalTime.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace lw_daliy_delegate_test {

namespace {

using lwtest::fillOf;
using lwtest::pictureAt;
using lwtest::recordRow;
using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

// Paints cards through the two delegates into a recorder and checks what was drawn: texts with
// their pens and baselines, pictures and fills by rectangle. A test puts its row into the
// singleton model and hands that row's index with the delegate to recordRow, so the model has to
// hold the row while it is painted. The fixtures make the model before a test and delete it
// afterwards, while skin and user are initialised once per suite. Two tests also save painted
// cards as images.
ContactsFixture* const contacts = ContactsFixture::install();

const QSize kRow(300, 100);
// The first-line test expects this moment as the text "2024-03-07 17:30", so the two have to
// change together.
const int64_t kCreated = ovtest::localMs(2024, 3, 7, 17, 30);

class LwDaliyDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    // The destructor deletes the model made here, so rows of one test cannot turn up in the next.
    LwDaliyDelegateTest() { model = LwDaliyModel::instance(true); }
    ~LwDaliyDelegateTest() override { delete model; }

    // The only row, a log of that kind.
    QModelIndex log(const QString& kind, bool read = true, int sendState = LwSendState::Sent, int top = -1)
    {
        // Clearing first makes the new log row 0. It also ends the life of an index from an
        // earlier call, so a card must be painted before log() is called again.
        model->clear();
        // A sent log gets work id 1, one in another state gets 0. A top of -1 leaves the log
        // unpinned, while 0 already pins it.
        LWCORE::LW_ARTICLE_DATA w =
            lwtest::work(sendState == LwSendState::Sent ? 1 : 0, kCreated, sendState, top);
        w.myworkid = "local";
        w.type = 2;
        w.title = kind.toStdString();
        w.isread = read;
        w.creatorid = ContactsFixture::kMe;
        // The text is long so that the summary has to wrap and the limit of three lines is put to
        // use.
        w.summary = "今天完成了客户回访名单的整理，明天继续跟进华东区的三家客户，并准备周五的季度汇报材料。"
                    "另外需要和财务确认上月的差旅报销。";
        model->addWork(w);
        return model->index(0);
    }

    LwDaliyModel* model = nullptr;
    LwDaliyDelegate delegate;
};

TEST_F(LwDaliyDelegateTest, theKindChoosesIconAndColourByItsExactName)
{
    struct Case {
        const char* kind;
        QSize icon;
        QColor colour;
    };
    // "项目日志" is no known kind and shows the default look: an 18 by 17 icon and the pen (0, 128,
    // 192). "工作计划" has that same pen, so only its 20 by 20 icon tells it from the default, also in
    // the row with the leading space.
    const Case cases[] = {
        {"工作便笺", {18, 17}, {255, 128, 0}},  {"工作便签", {18, 17}, {255, 128, 0}},
        {"工作周报", {18, 17}, {0, 128, 64}},   {"工作计划", {20, 20}, {0, 128, 192}},
        {"工作总结", {18, 17}, {200, 0, 0}},    {"项目日志", {18, 17}, {0, 128, 192}},
        {" 工作计划", {18, 17}, {0, 128, 192}}, // extra space: the default kind
        {"工作总结 ", {18, 17}, {0, 128, 192}},
    };
    for (const Case& c : cases) {
        const QString kind = QString::fromUtf8(c.kind);
        const auto rec = recordRow(delegate, log(kind), kRow);
        const QRect icon(QPoint(10, 7), c.icon);
        ASSERT_TRUE(pictureAt(*rec, icon)) << c.kind;
        const PaintRecorder::Text* name = rec->findText(kind);
        // The name is dereferenced below, so a missing text has to end the test here.
        ASSERT_TRUE(name) << c.kind;
        EXPECT_EQ(c.colour, name->pen) << c.kind;
        // QRect::right() is left + width - 1. An 18 wide icon at x 10 ends at 27 and the name
        // starts at 37; a 20 wide one ends at 29 and the name starts at 39.
        EXPECT_EQ(icon.right() + 10, qRound(name->baseline.x())) << c.kind;
    }
}

TEST_F(LwDaliyDelegateTest, theFirstLineCarriesTimeAndStateAndTheSummaryStartsBelowIt)
{
    const auto rec = recordRow(delegate, log("工作周报", false, LwSendState::SendFailed), kRow);
    const PaintRecorder::Text* kind = rec->findText("工作周报");
    const PaintRecorder::Text* time = rec->findText("2024-03-07 17:30");
    const PaintRecorder::Text* mark = rec->findText("[发送失败]");
    ASSERT_TRUE(kind && time && mark) << rec->allText().toStdString();
    // Time and mark must each start more than 9 pixels after the end of the text before them,
    // measured with the recorded widths, so the check does not depend on the font's real glyph
    // sizes.
    EXPECT_GT(time->baseline.x(), kind->baseline.x() + kind->width + 9);
    EXPECT_GT(mark->baseline.x(), time->baseline.x() + time->width + 9);
    EXPECT_EQ(QColor(237, 28, 36), mark->pen);
    // The unread dot on the icon's top right corner.
    EXPECT_TRUE(pictureAt(*rec, QRect(QPoint(26, 3), QPoint(33, 10))));

    // The height of this font bounds the first baseline: it must fall below y 30 by no more than
    // one line.
    const QFontMetrics summary(QFont(QStringLiteral("微软雅黑"), 9));
    std::vector<qreal> lines;
    // Wrapping splits the summary, so it cannot be looked up by its whole text. Its grey pen picks
    // out the pieces, and their baselines are taken in painting order.
    for (const PaintRecorder::Text& t : rec->texts())
        if (t.pen == QColor(0x55, 0x55, 0x55))
            lines.push_back(t.baseline.y());
    // front() and back() below need at least one entry.
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.front(), 30);
    EXPECT_LE(lines.front(), 30 + summary.height());
    EXPECT_LE(lines.size(), 3u);
    EXPECT_LT(lines.back(), kRow.height() - 6);
    // In the 100 high row the grey band covers y 94 to 98, and the last summary baseline has to
    // stay above it.
    EXPECT_TRUE(fillOf(*rec, QRect(0, kRow.height() - 6, kRow.width(), 5), QColor(230, 230, 230)));
    // The same kind painted as read must have no picture where the dot was. The new log() call
    // replaces the row, but the first recording is complete by then.
    EXPECT_FALSE(
        pictureAt(*recordRow(delegate, log("工作周报", true), kRow), QRect(QPoint(26, 3), QPoint(33, 10))));
}

TEST_F(LwDaliyDelegateTest, aLogIs100HighAndShowsNoPictureEvenWithOne)
{
    // The top value 0 is the lowest one that pins, which the grey background below confirms.
    const QModelIndex row = log("工作计划", true, LwSendState::Sent, 0);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    model->setData(row, picture, LwDaliyModel::ImageRole);
    QStyleOptionViewItem option;
    // The hint takes its width, 280, from decorationSize; the height of 16 given there has no
    // effect on the fixed 100.
    option.decorationSize = QSize(280, 16);
    EXPECT_EQ(QSize(280, 100), delegate.sizeHint(option, row));

    const auto rec = recordRow(delegate, row, kRow);
    EXPECT_EQ(1u, rec->pictures().size()) << "the kind icon only";
    EXPECT_TRUE(fillOf(*rec, QRect(QPoint(0, 0), kRow), QColor(246, 246, 246))) << "pinned";
    EXPECT_FALSE(rec->findText("李娜") || rec->findText("张伟")) << "no creator";
}

TEST_F(LwDaliyDelegateTest, cardsForReview)
{
    const char* kinds[] = {"工作便笺", "工作周报", "工作计划", "工作总结", "项目日志"};
    QList<QImage> parts;
    for (int i = 0; i < 5; ++i) {
        // The states are spread over the five kinds: cards 1 and 3 are unread, 1 is also pinned, 3
        // is being sent and 4 is painted as selected.
        const QModelIndex row =
            log(QString::fromUtf8(kinds[i]), i % 2 == 0,
                i == 3 ? int(LwSendState::Sending) : int(LwSendState::Sent), i == 1 ? 0 : -1);
        // Painted inside the loop because the next log() call clears the model and with it this
        // row.
        parts << lwtest::paintCards(delegate,
                                    {lwtest::Card{row, i == 4 ? QStyle::State_Enabled | QStyle::State_Selected
                                                              : QStyle::State_Enabled}},
                                    300);
    }
    // Five cards of 100 pixels make up the height of 500, so another kind needs this size and both
    // loop counts adjusted.
    QImage all(300, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&all);
    for (int i = 0; i < parts.size(); ++i)
        painter.drawImage(0, 100 * i, parts[i]);
    painter.end();
    // Nothing compares the pixels; the test fails only when no screenshot is written.
    EXPECT_FALSE(ovtest::saveScreenshot(all, "lwlists-daily-cards").isEmpty());
}

class LwtKnowledgeDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwtKnowledgeDelegateTest() { model = LwtKnowledgeModel::instance(true); }
    ~LwtKnowledgeDelegateTest() override { delete model; }

    LwtKnowledgeModel* model = nullptr;
    LwtKnowledgeDelegate delegate;
};

TEST_F(LwtKnowledgeDelegateTest, aPinnedFailedArticleIsAGreyCardWithItsMarkAndNoStamp)
{
    LWCORE::LW_ARTICLE_DATA article = lwtest::unsent("k-1", kCreated, LwSendState::SendFailed);
    article.type = 0;
    article.topvalue = 3;
    // Set so that the missing stamp is put to the test: the status alone must not bring one onto a
    // knowledge card.
    article.taskstatus = 1;
    article.creatorid = ContactsFixture::kChenJing;
    article.title = "新员工入职指南";
    article.summary = "入职第一周需要完成的事项和常用系统的开通方式。";
    article.isread = false;
    model->addWork(article);
    const QSize row(300, 135);
    const auto rec = recordRow(delegate, model->index(0), row);
    EXPECT_TRUE(fillOf(*rec, QRect(QPoint(0, 0), row), QColor(246, 246, 246)));
    // The corner checked is 25 pixels square, x 275 to 299 and y 0 to 24, as QRect counts both
    // corner points as inside.
    EXPECT_FALSE(pictureAt(*rec, QRect(QPoint(row.width() - 25, 0), QPoint(row.width() - 1, 24))));
    EXPECT_TRUE(pictureAt(*rec, QRect(QPoint(33, 3), QPoint(40, 10)))) << "unread";
    const PaintRecorder::Text* mark = rec->findText("[发送失败]");
    ASSERT_TRUE(mark);
    EXPECT_EQ(QColor(237, 28, 36), mark->pen);
    EXPECT_TRUE(rec->findText("陈静"));
    EXPECT_TRUE(rec->findText("新员工入职指南"));

    const QImage shot = lwtest::paintCards(delegate, {lwtest::Card{model->index(0)}}, 300);
    // A single card is as high as the row used for the recording above.
    EXPECT_EQ(135, shot.height());
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "lwlists-knowledge-card").isEmpty());
}

} // namespace

} // namespace lw_daliy_delegate_test
