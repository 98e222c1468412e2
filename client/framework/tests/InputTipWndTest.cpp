// The input tip placed above a line edit of a shown window.
#include "client/framework/InputTipWnd.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Waits.h"

#include <QBitmap>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace input_tip_wnd_test {

namespace {

const char kShort[] = "请输入您的密码";
const char kLong[] = "输入的电话号码有误，请核对后重新输入。号码由十一位数字组成，以1开头，"
                     "不含空格、横线或国家代码。";

class InputTipWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(40, 80, 40, 40);
        m_edit = new QLineEdit(&m_window);
        // The placement cases rely on this width: 120 is its middle, and 239 - 11 counts back from
        // its last pixel column.
        m_edit->setFixedWidth(240);
        layout->addWidget(m_edit);
        m_window.move(200, 200);
        m_window.show();
        // The tests read positions in global coordinates, so the window must be on screen first. A
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(ovtest::waitExposed(&m_window));
    }

    QWidget m_window;
    QLineEdit* m_edit = nullptr;
};

TEST_F(InputTipWndTest, textWiderThanTheLimitWrapsInATip292Wide)
{
    InputTipWnd tip(kLong, m_edit, 0);
    EXPECT_EQ(292, tip.width());
    auto* text = tip.findChild<QLabel*>("tipText");
    ASSERT_NE(nullptr, text);
    // The text is held at 260 pixels and the tip adds 32 to it, which gives the 292 above. A label
    // taller than two lines proves that the text wrapped, and the tip adds 12 to that height.
    EXPECT_EQ(260, text->width());
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_EQ(text->height() + 12, tip.height());
}

TEST_F(InputTipWndTest, shortTextGivesATipAsWideAsTheText)
{
    InputTipWnd tip(kShort, m_edit, 0);
    auto* text = tip.findChild<QLabel*>("tipText");
    EXPECT_EQ(tip.fontMetrics().horizontalAdvance(kShort), text->width());
    EXPECT_EQ(text->width() + 32, tip.width());
}

TEST_F(InputTipWndTest, emptyTextIsNotLaidOutPlacedOrShown)
{
    InputTipWnd tip(QString(), m_edit, 0);
    // A missing layout shows that the constructor gave up before arranging anything, not merely
    // that it left the tip hidden.
    EXPECT_EQ(nullptr, tip.layout());
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(InputTipWndTest, unknownPlacementIsLaidOutButNotShown)
{
    InputTipWnd tip(kLong, m_edit, 3);
    ASSERT_NE(nullptr, tip.layout());
    EXPECT_EQ(292, tip.width());
    EXPECT_FALSE(tip.isVisible());
}

struct PlacementCase {
    const char* name;
    int placement;
    // Where the arrow's tip points, from the edit's left end.
    int arrowFromLeft;
};

class TipPlacementTest : public InputTipWndTest, public ::testing::WithParamInterface<PlacementCase> {};

// The tip's bottom touches the edit's top; its arrow points at the edit.
TEST_P(TipPlacementTest, tipStandsOnTheEditWithItsArrowOverIt)
{
    // For placements 0 to 2 the constructor shows the tip by itself, so no show() call is needed
    // before the checks.
    InputTipWnd tip(kShort, m_edit, GetParam().placement);
    ASSERT_TRUE(tip.isVisible());
    const QPoint edit = m_edit->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(edit.y(), tip.y() + tip.height());
    // This is the left end of the arrow; its point is 4 pixels further right. In the centred
    // placement the point is at tip.width() / 2 and must stand over x = 120 of the 240-pixel edit.
    // In the other two the arrow starts at a quarter of the tip's width.
    const int arrow = GetParam().placement == 2 ? tip.width() / 2 - 4 : tip.width() / 4;
    EXPECT_EQ(edit.x() + GetParam().arrowFromLeft, tip.x() + arrow + 4);

    // The mask is the bubble, set before the first paint: the arrow's tip is
    // in, the corners beside the arrow are out.
    const QRegion mask = tip.mask();
    EXPECT_TRUE(mask.contains(QPoint(arrow + 4, tip.height() - 1)));
    EXPECT_FALSE(mask.contains(QPoint(arrow - 2, tip.height() - 2)));
    EXPECT_TRUE(mask.contains(QPoint(tip.width() - 1, 0)));
    // The sample is taken slightly in from the top right corner, so that it lands on the bubble's
    // background.
    EXPECT_EQ(QColor(255, 255, 225).rgb(), tip.grab().toImage().pixel(tip.width() - 3, 2));
}

INSTANTIATE_TEST_SUITE_P(InputTipWndTest, TipPlacementTest,
                         ::testing::Values(PlacementCase{"left", 0, 19}, PlacementCase{"right", 1, 239 - 11},
                                           PlacementCase{"centred", 2, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTipWndTest, execEndsAtAClickOutsideTheTip)
{
    InputTipWnd tip(kShort, m_edit, 0);
    // The driver has to exist before exec(), which blocks until the tip closes; its callback runs
    // while the popup is open. The click at (5, 5) lands in the window's margin, above and left of
    // the edit and outside the tip.
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [this](QWidget* popup) {
        EXPECT_EQ(popup->window(), popup);
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    });
    tip.exec();
    EXPECT_FALSE(tip.isVisible());
}

} // namespace

} // namespace input_tip_wnd_test
