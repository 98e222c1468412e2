// The task card: what is drawn where for each row state, the row heights
// and the picture fit; the cards are saved as pictures for review.
#include "client/litework/lists/LwTaskDelegate.h"

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/litework/lists/LwCardPaint_p.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/tests/LwCardTestKit.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "testing/LocalTime.h"
#include "testing/TempDir.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace lw_task_delegate_test {

namespace {

using lwtest::fillOf;
using lwtest::pictureAt;
using lwtest::recordRow;
using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

// This runs during static initialisation, before the suite's set-up calls User's init(). The tests
// take the creators' ids and the name 李娜 from these contacts.
ContactsFixture* const contacts = ContactsFixture::install();

// The heights are those sizeHint() gives for a card without and with a picture, 135 and 255, so
// rows are painted here at the size a view would give them.
const QSize kRow(300, 135);
const QSize kPictureRow(300, 255);
// Built from local time, so the card's text "2024-03-07 09:05" holds in whatever time zone the
// test runs.
const int64_t kCreated = ovtest::localMs(2024, 3, 7, 9, 5);

// The rows of the task list as the list view has them: added through the
// model from the core's records.
class LwTaskDelegateTest : public ::testing::Test {
protected:
    // Skin and User are set up once and shared by the tests of the suite. The model is made anew
    // for each test.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    // The model is a singleton that instance(true) creates. Deleting it in the destructor ends
    // that instance, so the next test starts with an empty list and work ids can be used again.
    LwTaskDelegateTest() { model = LwTaskModel::instance(true); }
    ~LwTaskDelegateTest() override { delete model; }

    // Title and summary are long on purpose: at 300 pixels the title has to be elided and the
    // summary wrapped. Tests that look for a title as text replace it with a short one.
    static LWCORE::LW_ARTICLE_DATA task(int64_t id)
    {
        LWCORE::LW_ARTICLE_DATA w = lwtest::work(id, kCreated);
        w.creatorid = ContactsFixture::kLiNa;
        w.title = "整理第二季度的客户回访记录并提交部门汇总";
        w.summary = "请各位在周五前把本季度回访过的客户名单、回访结论和后续安排填进共享表格，"
                    "汇总后由陈静统一发给销售部。表格里已经列出了上季度遗留的问题，请逐条确认处理结果。";
        return w;
    }
    // The row of that work after adding it.
    QModelIndex add(const LWCORE::LW_ARTICLE_DATA& w)
    {
        model->addWork(w);
        // The model puts a new row where its order wants it, so the row is looked up by title. The
        // first match wins: a test that holds two rows at once must give them different titles.
        // The index is a plain one and keeps its row number even if a later add moves the work.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            if (index.data(LwTaskModel::TitleRole).toString() == QString::fromStdString(w.title))
                return index;
        }
        return QModelIndex();
    }
    std::string pictureFile(const QSize& size)
    {
        // The file name carries just the width, cover-400.png for 400 x 300. Two pictures of the
        // same width in one test would therefore share one file.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(96, 160, 220));
        const std::string path = dir.file("cover-" + std::to_string(size.width()) + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }

    LwTaskModel* model = nullptr;
    LwTaskDelegate delegate;
    ovtest::TempDir dir;
};

TEST(LwCardFitTest, aPictureIsFittedIntoItsBoxNeverEnlarged)
{
    struct Case {
        QSize box, picture, fitted;
    };
    // Sizes keep their proportions and are cut to whole pixels. 240 x 111 is one pixel too high,
    // and 240 * 110 / 111 = 237.8 gives 237. 1000 x 200 is limited by its width: 280 / 1000 * 200
    // = 56. The 0 x 0 case must come back as it is, without a division by the picture's height.
    const Case cases[] = {
        {{280, 110}, {240, 111}, {237, 110}}, // only too high
        {{280, 110}, {100, 50}, {100, 50}},   // fits: as it is
        {{280, 110}, {560, 100}, {280, 50}},  // only too wide
        {{280, 110}, {600, 600}, {110, 110}}, // box wider than the picture's shape
        {{280, 110}, {1000, 200}, {280, 56}}, // picture wider than the box's shape
        {{280, 110}, {0, 0}, {0, 0}},         // a recorded size of nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitted, lwcard::fitPicture(c.box, c.picture))
            << c.picture.width() << "x" << c.picture.height();
}

TEST_F(LwTaskDelegateTest, aCardIs135HighAnd255WithAPicture)
{
    // The other title lets add() find this row. With the title of task(1) it could return the card
    // without a picture.
    LWCORE::LW_ARTICLE_DATA withPicture = task(2);
    withPicture.title = "with picture";
    withPicture.imgs = {{"p1", pictureFile(QSize(400, 300))}};
    QStyleOptionViewItem option;
    // The hint takes its width from decorationSize, so 312 comes back. The 16 must have no
    // influence on the height.
    option.decorationSize = QSize(312, 16);
    EXPECT_EQ(QSize(312, 135), delegate.sizeHint(option, add(task(1))));
    EXPECT_EQ(QSize(312, 255), delegate.sizeHint(option, add(withPicture)));
}

TEST_F(LwTaskDelegateTest, theFirstLineShowsAvatarNameTimeAndSendState)
{
    // The colour is read only when there is a mark.
    struct Case {
        int state;
        const char* mark; // null: none
        QColor colour;
    };
    const Case cases[] = {
        {LwSendState::Sent, nullptr, {}},
        {LwSendState::SendFailed, "[发送失败]", QColor(237, 28, 36)},
        {LwSendState::Sending, "[发送中]", QColor(34, 177, 76)},
        {LwSendState::Draft, "[草稿]", QColor(237, 28, 36)},
    };
    for (const Case& c : cases) {
        // A sent task carries a work id, an unsent one has 0 and is known by its local id alone.
        LWCORE::LW_ARTICLE_DATA w = task(c.state == LwSendState::Sent ? 5 : 0);
        w.myworkid = "local-" + std::to_string(c.state);
        w.sendstate = c.state;
        // The drawing is recorded before the row is removed, because the index is of no use
        // afterwards. The text pointers below point into the recording, so it has to live to the
        // end of the round.
        const auto rec = recordRow(delegate, add(w), kRow);
        // Both removals run for each state, so the row goes whichever id it is found by. A call
        // that finds no row leaves the list alone.
        model->removeLocalWork(w.myworkid);
        model->removeWork(5);

        EXPECT_TRUE(pictureAt(*rec, QRect(10, 7, 25, 25))) << "the creator's avatar";
        const PaintRecorder::Text* name = rec->findText("李娜");
        const PaintRecorder::Text* time = rec->findText("2024-03-07 09:05");
        // The assertion stops the test here, since both pointers are dereferenced below.
        ASSERT_TRUE(name && time) << rec->allText().toStdString();
        EXPECT_EQ(QColor(100, 100, 100), name->pen);
        EXPECT_EQ(QColor(128, 128, 128), time->pen);
        // The avatar covers x 10 to 34, as QRect counts its right edge inclusively, and 34 + 10 =
        // 44.
        EXPECT_EQ(44, qRound(name->baseline.x())) << "10 pixels right of the avatar";
        // The name's width depends on the font installed, so only the least gap is checked and not
        // a fixed position.
        EXPECT_GT(time->baseline.x(), name->baseline.x() + name->width + 9);
        // The baseline may lie anywhere in this band, which leaves room for the metrics of
        // different fonts.
        EXPECT_GT(name->baseline.y(), 10);
        EXPECT_LE(name->baseline.y(), 25);
        if (!c.mark) {
            // A sent task must show none of the three marks. The null mark also has to be skipped
            // before it is turned into a string.
            EXPECT_FALSE(rec->findText("[发送失败]") || rec->findText("[发送中]") || rec->findText("[草稿]"));
            continue;
        }
        const PaintRecorder::Text* mark = rec->findText(QString::fromUtf8(c.mark));
        ASSERT_TRUE(mark) << c.mark;
        EXPECT_EQ(c.colour, mark->pen);
        EXPECT_GT(mark->baseline.x(), time->baseline.x() + time->width + 9);
    }
}

TEST_F(LwTaskDelegateTest, aCreationTimeOfNothingShowsTheEpochInLocalTime)
{
    LWCORE::LW_ARTICLE_DATA w = task(1);
    w.ctime = 0;
    const auto rec = recordRow(delegate, add(w), kRow);
    // The expected text is formed in local time as well: at UTC+8 it reads 1970-01-01 08:00. A
    // time of 0 is thus shown as a date and not left blank.
    const QString epoch = QDateTime::fromMSecsSinceEpoch(0).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_TRUE(rec->findText(epoch)) << rec->allText().toStdString();
}

TEST_F(LwTaskDelegateTest, backgroundShowsSelectionOverHoverOverPin)
{
    LWCORE::LW_ARTICLE_DATA pinned = task(1);
    // A top value of 0 already counts as pinned, as the pin colour below shows. Rows without a pin
    // have -1.
    pinned.topvalue = 0;
    // This index is still used after the second add, so the pinned card must stay on row 0. If the
    // plain one moved in front of it, the index would name the wrong card.
    const QModelIndex pinnedRow = add(pinned);
    LWCORE::LW_ARTICLE_DATA plain = task(2);
    plain.title = "plain";
    const QModelIndex plainRow = add(plain);
    const QRect card(QPoint(0, 0), kRow);
    const QColor selected(220, 237, 253), hovered(235, 245, 254), pin(246, 246, 246);

    // The pinned row is used for the selected and the hovered state too. The pin colour must be
    // absent there, not merely painted over.
    const auto sel = recordRow(delegate, pinnedRow, kRow, QStyle::State_Enabled | QStyle::State_Selected);
    EXPECT_TRUE(fillOf(*sel, card, selected));
    EXPECT_FALSE(fillOf(*sel, card, pin));
    const auto hover = recordRow(delegate, pinnedRow, kRow, QStyle::State_Enabled | QStyle::State_MouseOver);
    EXPECT_TRUE(fillOf(*hover, card, hovered));
    EXPECT_FALSE(fillOf(*hover, card, pin));
    EXPECT_TRUE(fillOf(*recordRow(delegate, pinnedRow, kRow), card, pin));
    // A plain card in its normal state gets none of the three fills.
    const auto none = recordRow(delegate, plainRow, kRow);
    for (const QColor& colour : {selected, hovered, pin})
        EXPECT_FALSE(fillOf(*none, card, colour));
    // The grey gap along the bottom of every card.
    EXPECT_TRUE(fillOf(*none, QRect(0, kRow.height() - 6, kRow.width(), 5), QColor(230, 230, 230)));
}

TEST_F(LwTaskDelegateTest, unreadDotAndClosedStampSitOnTheirCorners)
{
    // Built from two corner points, both inclusive, so the dot is 8 x 8 pixels. It overlaps the
    // avatar's upper right corner, which lies at x 34, y 7.
    const QRect dot(QPoint(33, 3), QPoint(40, 10));
    // 25 x 25 pixels in the upper right corner: x 275 to 299 on a card 300 wide.
    const QRect stamp(QPoint(kRow.width() - 25, 0), QPoint(kRow.width() - 1, 24));
    struct Case {
        bool read, closed;
    };
    // All four combinations are tried, so that neither mark can depend on the other.
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        LWCORE::LW_ARTICLE_DATA w = task(1);
        w.isread = c.read;
        w.taskstatus = c.closed ? 1 : 0;
        const auto rec = recordRow(delegate, add(w), kRow);
        // The work must be gone before the next round, because the model does not add a listed
        // work id again and would keep the old flags.
        model->removeWork(1);
        EXPECT_EQ(!c.read, pictureAt(*rec, dot) != nullptr) << c.read << c.closed;
        EXPECT_EQ(c.closed, pictureAt(*rec, stamp) != nullptr) << c.read << c.closed;
    }
    // A task closed later, as the list view marks it.
    const QModelIndex row = add(task(1));
    // The closed state is changed on a listed row, and the index taken before must still lead to
    // it when the card is painted again.
    model->setClosed(1);
    EXPECT_TRUE(pictureAt(*recordRow(delegate, row, kRow), stamp));
}

TEST_F(LwTaskDelegateTest, titleAndSummaryFollowTheNameLineOrThePicture)
{
    // The font's height serves as tolerance for the title's baseline, which depends on the font in
    // use.
    const QFontMetrics title(QFont(QStringLiteral("微软雅黑"), 11, QFont::Bold));
    const auto plain = recordRow(delegate, add(task(1)), kRow);
    // The title is found by its pen colour, since the elided text no longer equals the work's
    // title.
    const PaintRecorder::Text* plainTitle = nullptr;
    for (const PaintRecorder::Text& t : plain->texts())
        if (t.pen == QColor(0x33, 0x33, 0x33))
            plainTitle = &t;
    ASSERT_TRUE(plainTitle);
    EXPECT_TRUE(plainTitle->text.endsWith(QChar(0x2026))) << "a long title ends in an ellipsis";
    EXPECT_LE(plainTitle->width, kRow.width() - 10);
    EXPECT_EQ(10, qRound(plainTitle->baseline.x()));
    // The title's line starts at y 40, so its baseline lies below that by at most one line height.
    EXPECT_GT(plainTitle->baseline.y(), 40);
    EXPECT_LE(plainTitle->baseline.y(), 40 + title.height());
    // Without a picture the grey box must be missing altogether, because title and summary take
    // its place.
    EXPECT_FALSE(fillOf(*plain, QRect(QPoint(10, 40), QPoint(kRow.width() - 11, 150)), Qt::lightGray));

    // Summary: grey, wrapped, at most three lines below the title.
    std::vector<qreal> lines;
    // The summary's lines are told from the other texts by their pen colour. The checks below take
    // the first one recorded as the top line and the last as the bottom line.
    for (const PaintRecorder::Text& t : plain->texts())
        if (t.pen == QColor(0x55, 0x55, 0x55))
            lines.push_back(t.baseline.y());
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 3u);
    EXPECT_GT(lines.front(), plainTitle->baseline.y());
    // The gap starts at 135 - 6 = 129, and the last baseline has to lie above it.
    EXPECT_LT(lines.back(), kRow.height() - 6) << "the summary ends above the gap";

    LWCORE::LW_ARTICLE_DATA pictured = task(2);
    pictured.title = "有图";
    pictured.imgs = {{"p1", pictureFile(QSize(560, 100))}};
    const auto rec = recordRow(delegate, add(pictured), kPictureRow);
    // The box covers x 10 to 289 and y 40 to 150, both inclusive, which makes 280 x 111. A picture
    // 50 high leaves 61 rows free. Half of that is cut to 30, so it starts at y 70.
    const QRect box(QPoint(10, 40), QPoint(kPictureRow.width() - 11, 150));
    EXPECT_TRUE(fillOf(*rec, box, Qt::lightGray));
    // 560 x 100 into the 280 x 111 box: 280 x 50, centred.
    EXPECT_TRUE(pictureAt(*rec, QRect(10, 40 + (111 - 50) / 2, 280, 50)));
    const PaintRecorder::Text* pictureTitle = rec->findText("有图");
    ASSERT_TRUE(pictureTitle);
    // Below a picture the title's line starts at 165 instead of 40, with the same tolerance as on
    // the plain card.
    EXPECT_GT(pictureTitle->baseline.y(), 165);
    EXPECT_LE(pictureTitle->baseline.y(), 165 + title.height());
}

TEST_F(LwTaskDelegateTest, aRecordedSizeOfNothingShowsOnlyTheGreyBox)
{
    const QModelIndex row = add(task(1));
    // The picture itself is sound and 50 x 50. Only the recorded size of 0 x 0 set below can keep
    // it from being drawn.
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    model->setData(row, picture, LwTaskModel::ImageRole);
    model->setData(row, 0, LwTaskModel::ImageWidthRole);
    model->setData(row, 0, LwTaskModel::ImageHeightRole);
    // The row is painted at the height of a picture card, so the box has its full room even though
    // nothing is drawn in it.
    const auto rec = recordRow(delegate, row, kPictureRow);
    EXPECT_TRUE(fillOf(*rec, QRect(QPoint(10, 40), QPoint(kPictureRow.width() - 11, 150)), Qt::lightGray));
    // The avatar starts at y 7, above the box, and so is not counted here.
    for (const PaintRecorder::Picture& p : rec->pictures())
        EXPECT_FALSE(p.target.top() >= 40 && p.target.bottom() <= 150) << "no picture inside the box";
}

TEST_F(LwTaskDelegateTest, cardsForReview)
{
    LWCORE::LW_ARTICLE_DATA unread = task(1);
    unread.isread = false;
    // One minute later than the other posted tasks, and one minute earlier than the one being
    // sent, which fixes the places of these two among the unpinned cards.
    unread.ctime = kCreated + 60000;
    LWCORE::LW_ARTICLE_DATA pinned = task(2);
    pinned.title = "周例会纪要";
    pinned.summary = "本周例会确定了三项重点工作，详见附件。";
    pinned.topvalue = 1;
    LWCORE::LW_ARTICLE_DATA closed = task(3);
    closed.title = "采购新的投影仪";
    closed.summary = "已完成。";
    closed.taskstatus = 1;
    closed.creatorid = ContactsFixture::kWangLei;
    // Unsent works are made with a local id in place of a work id. A failed one stands above the
    // pinned card.
    LWCORE::LW_ARTICLE_DATA failed = lwtest::unsent("local-failed", kCreated, LwSendState::SendFailed);
    failed.creatorid = ContactsFixture::kMe;
    failed.title = "准备下周的产品演示";
    failed.summary = "演示环境需要提前一天搭好。";
    LWCORE::LW_ARTICLE_DATA sending =
        lwtest::unsent("local-sending", kCreated + 120000, LwSendState::Sending);
    sending.creatorid = ContactsFixture::kMe;
    sending.title = "新任务";
    sending.summary = "正在发送的任务。";
    LWCORE::LW_ARTICLE_DATA pictured = task(4);
    pictured.title = "展台布置效果图";
    pictured.summary = "请大家看看展台的布置效果，有意见在下面回复。";
    pictured.imgs = {{"p1", pictureFile(QSize(800, 450))}};
    LWCORE::LW_ARTICLE_DATA loading = task(5);
    loading.title = "图片加载中";
    loading.summary = "图片还在下载。";
    // The text names a picture but no local file is given, so the model hands out its loading
    // picture. This card is therefore as high as one with a picture.
    loading.html = "<img src=\"https://work.example/x.png\"/>";

    for (const auto& w : {unread, pinned, closed, failed, sending, pictured, loading})
        model->addWork(w);
    // The list's order; the selected and the hovered card.
    QList<lwtest::Card> cards;
    // The indexes are taken after the last add, since each add may move the rows.
    for (int row = 0; row < model->rowCount(); ++row)
        cards << lwtest::Card{model->index(row)};
    // Row 3 is the unread task: the failed one, the pinned one and the one being sent, two minutes
    // newer than the rest, stand before it.
    cards[3].state |= QStyle::State_Selected;
    cards[5].state |= QStyle::State_MouseOver;
    for (const lwtest::Card& card : cards)
        ASSERT_TRUE(card.index.isValid());
    const QImage shot = lwtest::paintCards(delegate, cards, 300);
    // Only the pictured and the loading card are 255 high, the other five are 135: 675 + 510 =
    // 1185.
    EXPECT_EQ(135 * 5 + 255 * 2, shot.height());
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "lwlists-task-cards").isEmpty());
}

} // namespace

} // namespace lw_task_delegate_test
