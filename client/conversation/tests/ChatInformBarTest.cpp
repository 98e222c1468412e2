// The tip and mention bar: which tip wins by kind, the 10 s close with its
// fade, mentions stacked and clicked, plain text, and the height it needs.
#include "client/conversation/ChatInformBar.h"

#include "client/app/CoreMetaTypes.h"

#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace chat_inform_bar_test {

namespace {

using Tip = std::pair<int, const char*>;

// Gives every test a fresh bar inside a visible host, since isVisible() on the bar is false while
// its parent window is hidden.
class ChatInformBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        host.resize(480, 320);
        host.show();
        bar = new ChatInformBar(&host);
        bar->setGeometry(0, 0, 480, 23);
        bar->show();
    }
    // The pending close timers of accepted tips.
    std::vector<QTimer*> closeTimers() const
    {
        // Searches all timers below the bar and keeps the pending one-shot ones with the tip
        // interval, so timers that serve something else, with another interval, are not counted.
        std::vector<QTimer*> timers;
        for (QTimer* timer : bar->findChildren<QTimer*>()) {
            if (timer->isActive() && timer->isSingleShot() && timer->interval() == ChatInformBar::kTipMs)
                timers.push_back(timer);
        }
        return timers;
    }
    void clickClose() { QTest::mouseClick(bar->findChild<QPushButton*>("btnClose"), Qt::LeftButton); }

    QWidget host;
    ChatInformBar* bar = nullptr;
};

// A sequence of tips and its result. The field timers counts the accepted tips, because a replaced
// tip's close timer keeps running: two accepted tips leave two timers, an ignored one adds none.
struct OrderCase {
    const char* name;
    std::vector<Tip> tips;
    const char* shown;
    size_t timers;
};

class ChatInformBarOrderTest : public ChatInformBarTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ChatInformBarOrderTest, ALaterTipReplacesTheShownOneUnlessItRanksBelowIt)
{
    const OrderCase& c = GetParam();
    for (const Tip& tip : c.tips)
        bar->setTip(tip.first, QString::fromUtf8(tip.second));
    EXPECT_EQ(QString::fromUtf8(c.shown), bar->shownText());
    EXPECT_EQ(1, bar->entries().size()) << "a tip replaces the shown entry";
    EXPECT_EQ(c.timers, closeTimers().size()) << "only an accepted tip starts its close timer";
}

// The kinds rank in groups and not by their number: 1 beats 200 and 202, and 200 beats 202, yet
// 201 replaces 200 because a tip of equal rank wins when it comes later. An empty text is dropped
// before rank matters: kind 1 with "" leaves the tip of kind 100 and its single timer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatInformBarOrderTest,
    ::testing::Values(OrderCase{"stateThenRefusalIgnored", {{1, "离线"}, {200, "文件"}}, "离线", 1},
                      OrderCase{"stateThenState", {{1, "离线"}, {1, "仍离线"}}, "仍离线", 2},
                      OrderCase{"refusalThenMinorIgnored", {{200, "拒绝"}, {202, "占用"}}, "拒绝", 1},
                      OrderCase{"refusalThenRefusal", {{200, "拒绝"}, {201, "再拒绝"}}, "再拒绝", 2},
                      OrderCase{"minorThenState", {{202, "占用"}, {1, "离线"}}, "离线", 2},
                      OrderCase{"emptyIgnored", {{100, "移出"}, {1, ""}}, "移出", 1}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ChatInformBarTest, ATipClosesAfterTenSecondsWithAFade)
{
    bar->setTip(1, QStringLiteral("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // The tip fades in first; full opacity is awaited so that the later check of the fade-out
    // starts from 1.0.
    ASSERT_TRUE(ovtest::waitFor([&] { return effect->opacity() == 1.0; }, 10000));
    bar->resize(bar->width(), bar->barHeight(bar->width()));
    ovtest::saveScreenshot(host.grab().toImage(), QStringLiteral("ChatInformBar-tip"));
    // Taken while the tip is pending, so that the test can raise the timeout by hand instead of
    // waiting for kTipMs to pass.
    const std::vector<QTimer*> timers = closeTimers();
    ASSERT_EQ(1u, timers.size());

    // The timer's time has come: the bar fades out (not at once) and closes.
    QMetaObject::invokeMethod(timers[0], "timeout");
    EXPECT_TRUE(bar->isVisible()) << "the fade runs first";
    ASSERT_TRUE(ovtest::waitFor([&] { return !bar->isVisible(); }, 10000));
    EXPECT_TRUE(bar->entries().isEmpty());
    // The same effect object serves both fades and ends at 0 once the bar is hidden.
    EXPECT_EQ(0.0, effect->opacity());
}

TEST_F(ChatInformBarTest, MentionsStackAndTheClickLooksUpTheLatest)
{
    // The spy is connected before the first mention, so its count covers the whole test.
    QSignalSpy lookUp(bar, &ChatInformBar::lookUpMsg);
    bar->setMention(QStringLiteral("李娜：@周明 第一"), "m1");
    bar->setMention(QStringLiteral("王磊：@周明 第二"), "m2");
    bar->setMention(QStringLiteral("刘洋：@周明 第三"), "m3");
    EXPECT_EQ(QStringLiteral("刘洋：@周明 第三"), bar->shownText());
    EXPECT_TRUE(closeTimers().empty()) << "a mention stays until closed";

    // Closing takes off the top entry and uncovers the one below. The change comes after a fade,
    // so the text has to be awaited: three entries become two and the second mention shows.
    clickClose();
    ASSERT_TRUE(
        ovtest::waitFor([&] { return bar->shownText() == QStringLiteral("王磊：@周明 第二"); }, 10000));
    EXPECT_EQ(2, bar->entries().size());

    // Only the latest id is kept: the click still looks up the third.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    ASSERT_EQ(1, lookUp.count());
    EXPECT_EQ("m3", lookUp[0][0].value<std::string>());
    // The click also removes the mention it was made on, again after a fade, which leaves one
    // entry.
    ASSERT_TRUE(ovtest::waitFor([&] { return bar->entries().size() == 1; }, 10000));
    // The first click used up the kept id, so this one emits nothing although a mention is still
    // shown.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
    EXPECT_EQ(1, lookUp.count()) << "one click per mention";

    clickClose();
    ASSERT_TRUE(ovtest::waitFor([&] { return !bar->isVisible(); }, 10000));
}

TEST_F(ChatInformBarTest, PeerTextIsShownAsPlainText)
{
    const QString text = QStringLiteral("李娜：<b>粗体</b><img src=\"file:///etc/passwd\">");
    bar->setMention(text, "m1");
    const auto* label = bar->findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    // With QLabel's default AutoText, Qt would recognise the tags and render them, including the
    // image reference. PlainText keeps what a peer wrote as literal characters.
    EXPECT_EQ(Qt::PlainText, label->textFormat());
    EXPECT_EQ(text, label->text());
}

// Entries are found by kind. Hiding kind 2 removes the tip under the second mention without a
// fade, kind 99 matches nothing and changes nothing, and kind 0 matches the remaining mention,
// which is on screen and therefore fades out before the bar closes.
TEST_F(ChatInformBarTest, HideTipDropsItsEntry)
{
    // A tip replaces the shown entry; a mention goes on top of it.
    bar->setMention(QStringLiteral("提到你"), "m1");
    bar->setTip(2, QStringLiteral("状态"));
    EXPECT_EQ(1, bar->entries().size());
    bar->setMention(QStringLiteral("又提到你"), "m2");
    ASSERT_EQ(2, bar->entries().size());
    bar->hideTip(2);
    EXPECT_EQ(1, bar->entries().size()) << "not the shown one: removed at once";
    EXPECT_EQ(QStringLiteral("又提到你"), bar->shownText());
    bar->hideTip(99);
    EXPECT_EQ(1, bar->entries().size());
    bar->hideTip(0);
    ASSERT_TRUE(ovtest::waitFor([&] { return !bar->isVisible(); }, 10000));
    EXPECT_TRUE(bar->entries().isEmpty());
}

// The expected height is the number of text lines times the font height, plus a fixed 7. The lines
// are the text width divided by the room between icon and close button, rounded up.
TEST_F(ChatInformBarTest, BarHeightGrowsByLinesAndNeverDividesByZero)
{
    bar->setTip(1, QString(60, QChar(0x6d88)));
    const int icon = bar->findChild<QWidget*>("icon")->width();
    const int close = bar->findChild<QWidget*>("btnClose")->width();
    const int line = QFontMetrics(bar->findChild<QLabel*>("label")->font()).height();
    const int textWidth = QFontMetrics(bar->findChild<QLabel*>("label")->font()).horizontalAdvance(bar->shownText());
    EXPECT_EQ(line + 7, bar->barHeight(icon + close + textWidth));
    // One pixel short of the full text width is enough for a second line.
    EXPECT_EQ(2 * line + 7, bar->barHeight(icon + close + textWidth - 1));
    // Adding 2 before dividing by 3 rounds up. A text 100 wide gets 34 per line and fits in three;
    // cut down to 33 it would need a fourth.
    EXPECT_EQ(3 * line + 7, bar->barHeight(icon + close + (textWidth + 2) / 3));
    // These widths leave zero or negative room for the text; the height then falls back to a
    // single line.
    for (int width : {0, icon, icon + close, -5})
        EXPECT_EQ(line + 7, bar->barHeight(width)) << width;
}

} // namespace

} // namespace chat_inform_bar_test
