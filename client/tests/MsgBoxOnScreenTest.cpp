// Message boxes on a real X server without a window manager or compositing
// manager (Xvfb), opened from the windows that own them through the controls
// a user uses: the knowledge editor's warning about a picture over 12 MB and
// the own card's question whether to save the changes. Each box is on the
// screen, as it paints itself, within a short time of opening.
#include "client/app/User.h"
#include "client/dialogs/CardOpeners.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/PersonalCard.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/MsgBox.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/litework/editors/LwKnowEditWnd.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace msg_box_on_screen_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 57531;
// The width of the skinned windows' band, cut away on a plain X server.
const int kBand = 8;
// Points of the box are compared every this many pixels.
const int kStep = 6;

// The share of the box's painted points that the screen shows as the box
// paints itself.
double shownShare(QWidget* box)
{
    const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect frame = box->frameGeometry();
    const QImage screen = ovtest::grabScreen(frame).convertToFormat(QImage::Format_RGB32);
    if (own.size() != screen.size())
        return 0;
    int points = 0;
    int same = 0;
    for (int y = kBand; y < own.height() - kBand; y += kStep) {
        for (int x = kBand; x < own.width() - kBand; x += kStep) {
            ++points;
            same += own.pixel(x, y) == screen.pixel(x, y) ? 1 : 0;
        }
    }
    return points ? double(same) / points : 0;
}

// Acts on the next box: checks that the screen shows it within the bound,
// keeps a picture, then presses the button.
class BoxOnScreen {
public:
    BoxOnScreen(const char* picture, const char* button)
        : m_driver(ovtest::ModalDriver::modal, [this, picture, button](QWidget* modal) {
              auto* box = qobject_cast<MsgBox*>(modal);
              ASSERT_NE(box, nullptr) << "not a message box";
              m_text = box->windowTitle();
              m_shown = ovtest::waitFor([box] { return shownShare(box) > 0.95; }, 500);
              ovtest::saveScreenshot(ovtest::grabScreen(box->frameGeometry().adjusted(-160, -160, 160, 160)),
                                     picture);
              ovtest::clickOn(box->findChild<QPushButton*>(button));
          })
    {}
    bool acted() const { return m_driver.acted(); }
    bool shown() const { return m_shown; }
    const QString& title() const { return m_text; }

private:
    ovtest::ModalDriver m_driver;
    bool m_shown = false;
    QString m_text;
};

class MsgBoxOnScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005753", kMe, "周明"));
        account.seedStandard();
        MsgBoxAnswerer::instance().suspend(true);
    }
    static void TearDownTestSuite()
    {
        MsgBoxAnswerer::instance().suspend(false);
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void TearDown() override
    {
        FileDialogAnswerer::instance().clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static ovtest::ChatAccount account;
    ovtest::TempDir dir;
};

ovtest::ChatAccount MsgBoxOnScreenTest::account;

TEST_F(MsgBoxOnScreenTest, theKnowledgeEditorsWarningAboutALargePictureIsOnTheScreen)
{
    ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
    QPointer<LwKnowEditWnd> editor = LwKnowEditWnd::instance(true);
    editor->show();
    ASSERT_TRUE(ovtest::waitExposed(editor));
    const QString over = QString::fromStdString(dir.file("over.png"));
    QFile large(over);
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(12582913));
    large.close();
    FileDialogAnswerer::instance().setNextAnswer({over});

    BoxOnScreen box("msgbox-knowledge-editor", "btnOK");
    QToolBar* tools = editor->tools();
    ovtest::clickOn(tools->widgetForAction(tools->actions().at(1)));
    EXPECT_TRUE(box.acted());
    EXPECT_EQ(box.title(), QStringLiteral("提示"));
    EXPECT_TRUE(box.shown()) << "the warning is not on the screen";
    if (editor)
        editor->close();
}

TEST_F(MsgBoxOnScreenTest, theOwnCardsQuestionWhetherToSaveIsOnTheScreen)
{
    openPersonalCard(kMe, 0, 0);
    auto* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
    QPointer<PersonalCard> card =
        qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(kMe)));
    ASSERT_TRUE(card);
    ASSERT_TRUE(ovtest::waitExposed(card));
    ovtest::clickOn(card->findChild<QPushButton*>("btnEdit"));
    auto* sign = card->findChild<QTextEdit*>("editSign");
    ASSERT_NE(sign, nullptr);
    sign->setFocus();
    QTest::keyClicks(sign, QStringLiteral("a new line"));
    ASSERT_TRUE(card->signatureChanged());

    BoxOnScreen box("msgbox-own-card", "btnCancel");
    QPushButton* closer = card->sysButtons()->findChild<QPushButton*>("sysclose");
    ASSERT_NE(closer, nullptr);
    ovtest::clickOn(closer);
    EXPECT_TRUE(box.acted());
    EXPECT_EQ(box.title(), QStringLiteral("保存资料"));
    EXPECT_TRUE(box.shown()) << "the question is not on the screen";
    EXPECT_TRUE(ovtest::waitFor([&] { return card.isNull() || !card->isVisible(); }));
}

} // namespace

} // namespace msg_box_on_screen_test
