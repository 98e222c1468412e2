// The message box as BaseWnd::msgBox runs it, answered by clicks and keys.
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace msg_box_test {

namespace {

// The literal is UTF-8, and QString(const char*) decodes UTF-8, so wrapping it in QString gives
// the same characters that the box and the answerer report.
const char kText[] = "您的Orvan处于离线状态，请登录再使用";

// Fixture for the tests of the real box. The parameterised suite derives from it and so gets the
// same skin, suspension and owner.
class MsgBoxTest : public ::testing::Test {
protected:
    // Runs once per suite rather than per test, so once for the plain tests and once more for the
    // parameterised suite that inherits it.
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    // These tests show the real box.
    void SetUp() override { MsgBoxAnswerer::instance().suspend(true); }
    // The answerer is one shared instance, so a suspension left on would carry over into whatever
    // test runs next in the same program.
    void TearDown() override { MsgBoxAnswerer::instance().suspend(false); }

    // Parent of the boxes that msgBox opens. Each test gets a fresh one, so a search of its
    // children finds only boxes of that test.
    BaseWnd m_owner;
};

using Answer = std::function<void(MsgBox*)>;

// Finds the button by its Qt object name, not by the label the user sees, so a translated label
// does not matter here.
void click(MsgBox* box, const char* name)
{
    ovtest::clickOn(box->findChild<QPushButton*>(name));
}

// One way of answering the box. The result is what msgBox must return for it: 1 for OK, 2 for
// cancelling or closing, 0 for Escape.
struct AnswerCase {
    const char* name;
    bool withCancel;
    Answer answer;
    int result;
};

class MsgBoxAnswerTest : public MsgBoxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MsgBoxAnswerTest, resultFollowsTheWayTheBoxIsAnswered)
{
    // The driver has to exist before msgBox is called, because that call returns only after the
    // box is answered. The checks therefore run inside the callback, while the box is open.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [this](QWidget* modal) {
        auto* box = qobject_cast<MsgBox*>(modal);
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(&m_owner, box->parentWidget());
        EXPECT_EQ(Qt::WindowModal, box->windowModality());
        EXPECT_EQ(QString("提示"), box->windowTitle());
        EXPECT_EQ(QString(kText), box->findChild<QLabel*>("text")->text());
        // Returning by value yields a null pixmap for a label without a picture, which isNull can
        // then test.
        EXPECT_FALSE(box->findChild<QLabel*>("icon")->pixmap(Qt::ReturnByValue).isNull());
        auto* ok = box->findChild<QPushButton*>("btnOK");
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(QString("确定"), ok->text());
        auto* cancel = box->findChild<QPushButton*>("btnCancel");
        // Both buttons exist in either mode and only the visibility of btnCancel differs, so its
        // text can be checked even when it is hidden.
        EXPECT_EQ(GetParam().withCancel, cancel->isVisible());
        EXPECT_EQ(QString("取消"), cancel->text());
        // The answer comes last because it closes the box, and the checks above need it open.
        GetParam().answer(box);
    });
    EXPECT_EQ(GetParam().result, m_owner.msgBox("提示", kText, GetParam().withCancel));
}

// Escape and the close button both dismiss the box but stay distinguishable: Escape gives 0, the
// close button 2. A plain close() without any button counts as cancel, so it gives 2 as well.
INSTANTIATE_TEST_SUITE_P(
    MsgBoxTest, MsgBoxAnswerTest,
    ::testing::Values(
        AnswerCase{"ok", false, [](MsgBox* box) { click(box, "btnOK"); }, 1},
        AnswerCase{
            "closeButton", false,
            [](MsgBox* box) { ovtest::clickOn(box->sysButtons()->findChild<QPushButton*>("sysclose")); }, 2},
        AnswerCase{"escape", false, [](MsgBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 0},
        AnswerCase{"enter", true, [](MsgBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 1},
        AnswerCase{"okWithCancel", true, [](MsgBox* box) { click(box, "btnOK"); }, 1},
        AnswerCase{"cancel", true, [](MsgBox* box) { click(box, "btnCancel"); }, 2},
        AnswerCase{"closedOtherwise", true, [](MsgBox* box) { box->close(); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's suspension is still on here, yet the scripted 2 must come back, so a scripted
// answer goes before the suspension. No driver is set up to click a box.
TEST_F(MsgBoxTest, scriptedAnswerIsTakenWithoutShowingTheBox)
{
    MsgBoxAnswerer& answerer = MsgBoxAnswerer::instance();
    // Drops questions recorded by earlier tests, since the count below must be exactly one. The
    // clear at the end does the same for later tests.
    answerer.clear();
    answerer.setNextAnswer(2);
    EXPECT_EQ(2, m_owner.msgBox("提示", kText, true));
    ASSERT_EQ(1, answerer.asked().size());
    EXPECT_EQ(QString("提示"), answerer.asked()[0].title);
    EXPECT_EQ(QString(kText), answerer.asked()[0].text);
    EXPECT_TRUE(m_owner.findChildren<MsgBox*>().isEmpty());
    answerer.clear();
}

TEST_F(MsgBoxTest, boxIsFreedAfterItsAnswer)
{
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal,
                               [](QWidget* modal) { click(static_cast<MsgBox*>(modal), "btnOK"); });
    EXPECT_EQ(1, m_owner.msgBox("提示", kText));
    // The box may still be a child of the owner when msgBox returns, so its removal is waited for
    // instead of being checked at once.
    ASSERT_TRUE(ovtest::waitFor([&] { return m_owner.findChildren<MsgBox*>().isEmpty(); }));
}

// Caption band in the theme colour, white body, light strip for the buttons.
TEST_F(MsgBoxTest, paintsCaptionBodyAndButtonStrip)
{
    MsgBox box(nullptr, "提示", kText, 1);
    box.show();
    ASSERT_TRUE(ovtest::waitExposed(&box));
    EXPECT_EQ(QSize(356, 200), box.size());
    EXPECT_FALSE(box.sysButtons()->findChild<QPushButton*>("sysmin")->isVisible());
    EXPECT_FALSE(box.sysButtons()->findChild<QPushButton*>("sysmax")->isVisible());
    EXPECT_TRUE(box.sysButtons()->findChild<QPushButton*>("sysclose")->isVisible());
    const QImage image = box.grab().toImage();
    // The sample points follow from the height of 200: y 20 lies in the caption, y 100 in the body
    // and y 175 in the strip at the bottom.
    EXPECT_EQ(QColor("#2888e2").rgb(), image.pixel(200, 20));
    EXPECT_EQ(QColor("#ffffff").rgb(), image.pixel(20, 100));
    EXPECT_EQ(QColor("#f8f8f8").rgb(), image.pixel(20, 175));
    // The outermost corner must be almost transparent, with an alpha below 16 of 255. An image
    // without an alpha channel would report 255 here.
    EXPECT_LT(qAlpha(image.pixel(1, 1)), 16);

    // For review: the box with its shadow over a plain desktop.
    QImage review(image.size() + QSize(32, 32), QImage::Format_RGB32);
    review.fill(QColor("#dfe4ea"));
    // The review image is 32 pixels larger each way, so an offset of 16 leaves equal margins. The
    // temporary painter ends with this statement, which finishes the drawing before the image is
    // saved.
    QPainter(&review).drawImage(16, 16, image);
    EXPECT_FALSE(ovtest::saveScreenshot(review, "msgbox-composited").isEmpty());
    // The box is a local variable, so closing it must not delete it as well.
    box.setAttribute(Qt::WA_DeleteOnClose, false);
}

} // namespace

} // namespace msg_box_test
