// The skinned base window under real mouse input on the offscreen platform;
// test descriptions and forms under ":/test/" (FrameworkTestResources.qrc).
#include "client/framework/BaseWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace base_wnd_test {

namespace {

const char kEdits[] = ":/test/wnd/edits.xml";

// A window as later windows are made: description, slots by name, its line
// edits filtered for the edit menu.
class TestWnd : public BaseWnd {
    Q_OBJECT
public:
    // The description must be loaded before the search, because the line edits come from the form
    // it names. An edit added later would not have its events pass through this window's filter.
    explicit TestWnd(const QString& description)
    {
        loadDescription(description);
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            edit->installEventFilter(this);
    }

    int okClicks = 0;

private slots:
    // Nothing here connects this slot explicitly: its name ties it to the clicked signal of the
    // object named okButton, so renaming either one silently breaks the link.
    void on_okButton_clicked() { ++okClicks; }
};

// Null when the window has no button bar or the bar has no button of that name; hidden buttons are
// found too.
QPushButton* sysButton(BaseWnd* wnd, const char* name)
{
    return wnd->sysButtons() ? wnd->sysButtons()->findChild<QPushButton*>(name) : nullptr;
}

class BaseWndTest : public ::testing::Test {
protected:
    // The skin has to be ready before the first window is built. The parameterised fixtures below
    // inherit this function, so it runs once for each of their suites as well.
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    // Shown at (100, 100) and exposed.
    TestWnd* shown(const char* description = kEdits)
    {
        // The fixture keeps ownership, so the returned pointer is good until the next call or the
        // end of the test.
        m_wnd = std::make_unique<TestWnd>(description);
        m_wnd->move(100, 100);
        m_wnd->show();
        // An ASSERT cannot be used in a function that returns a value, so a window that is not
        // exposed is recorded as a failure and the test goes on.
        EXPECT_TRUE(ovtest::waitExposed(m_wnd.get()));
        return m_wnd.get();
    }

    std::unique_ptr<TestWnd> m_wnd;
};

TEST_F(BaseWndTest, descriptionGivesFormTitleMarginsAndSystemButtons)
{
    TestWnd* wnd = shown();
    EXPECT_EQ(QString("测试窗口"), wnd->windowTitle());
    EXPECT_TRUE(wnd->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(wnd->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(QMargins(8, 32, 8, 8), wnd->contentsMargins());
    ASSERT_NE(nullptr, wnd->form());
    // The form fills what the margins leave: it starts at (8, 32), loses 8 + 8 = 16 pixels of
    // width and 32 + 8 = 40 of height.
    EXPECT_EQ(QRect(8, 32, wnd->width() - 16, wnd->height() - 40), wnd->form()->geometry());

    ASSERT_NE(nullptr, wnd->sysButtons());
    EXPECT_EQ(QPoint(wnd->width() - wnd->sysButtons()->width() - 8, 8), wnd->sysButtons()->pos());
    for (const char* name : {"sysmin", "sysmax", "sysclose"})
        EXPECT_TRUE(sysButton(wnd, name)->isVisible()) << name;
    // Maximise and restore take turns; a window in its normal state offers only the first.
    EXPECT_FALSE(sysButton(wnd, "sysrestore")->isVisible());

    ovtest::clickOn(wnd->findChild<QPushButton*>("okButton"));
    EXPECT_EQ(1, wnd->okClicks);

    // Entering the form gives it the arrow back.
    QWidget* form = wnd->form();
    EXPECT_TRUE(form->hasMouseTracking());
    // A resize cursor is planted first, so the arrow found afterwards can only come from handling
    // the Enter event. sendEvent delivers at once, so no waiting is needed.
    form->setCursor(Qt::SizeHorCursor);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form, &enter);
    EXPECT_EQ(Qt::ArrowCursor, form->cursor().shape());
}

TEST_F(BaseWndTest, missingDescriptionLeavesTheDefaultWithoutForm)
{
    BaseWnd wnd;
    wnd.loadDescription(":/test/wnd/missing.xml");
    EXPECT_EQ(nullptr, wnd.form());
    EXPECT_EQ(QString(), wnd.windowTitle());
    // These margins and the button bar come from the skin's default, since the file that would
    // override it cannot be read.
    EXPECT_EQ(QMargins(8, 32, 8, 8), wnd.contentsMargins());
    ASSERT_NE(nullptr, wnd.sysButtons());
    // The window is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_FALSE(sysButton(&wnd, "sysclose")->isHidden());
}

TEST(LoadUiIntoTest, hostGetsAZeroMarginLayoutHoldingTheForm)
{
    QWidget host;
    loadUiInto(":/test/ui/edits.ui", &host);
    auto* layout = qobject_cast<QVBoxLayout*>(host.layout());
    ASSERT_NE(nullptr, layout);
    EXPECT_EQ(QMargins(), layout->contentsMargins());
    EXPECT_EQ(0, layout->spacing());
    // With this constraint the host cannot be made smaller than the form's minimum size.
    EXPECT_EQ(QLayout::SetMinimumSize, layout->sizeConstraint());
    ASSERT_EQ(1, layout->count());
    EXPECT_EQ(QString("EditsForm"), layout->itemAt(0)->widget()->objectName());

    QWidget untouched;
    // A missing form must leave the host without even an empty layout, and a null host must simply
    // be tolerated; for the latter, returning is the whole check.
    loadUiInto(":/test/ui/missing.ui", &untouched);
    loadUiInto(":/test/ui/edits.ui", nullptr);
    EXPECT_EQ(nullptr, untouched.layout());
    EXPECT_EQ(nullptr, loadUiWidget(QString()));
}

// The row y is in window coordinates, counted from 0 at the top; the column is the same for all
// cases.
struct CaptionCase {
    const char* name;
    const char* description;
    int y;
    bool maximises;
};

// BaseWndTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CaptionDoubleClickTest : public BaseWndTest, public ::testing::WithParamInterface<CaptionCase> {};

// The default caption area is the top layout margin, 32 pixels.
TEST_P(CaptionDoubleClickTest, maximisesOnlyInsideTheCaptionArea)
{
    TestWnd* wnd = shown(GetParam().description);
    ovtest::doubleClickAt(wnd, QPoint(60, GetParam().y));
    ASSERT_EQ(GetParam().maximises, wnd->isMaximized());
    if (!GetParam().maximises)
        return;
    EXPECT_FALSE(sysButton(wnd, "sysmax")->isVisible());
    EXPECT_TRUE(sysButton(wnd, "sysrestore")->isVisible());
    // The second double click hits the same row of the maximised window, which shows that the
    // caption area works in both states and toggles.
    ovtest::doubleClickAt(wnd, QPoint(60, GetParam().y));
    EXPECT_FALSE(wnd->isMaximized());
    EXPECT_TRUE(sysButton(wnd, "sysmax")->isVisible());
    EXPECT_FALSE(sysButton(wnd, "sysrestore")->isVisible());
}

// Rows 31 and 32 sit on either side of the limit, as a 32-pixel caption covers rows 0 to 31. The
// third case is well inside the caption, so there only the missing maximise button can prevent
// maximising.
INSTANTIATE_TEST_SUITE_P(BaseWndTest, CaptionDoubleClickTest,
                         ::testing::Values(CaptionCase{"lastCaptionRow", kEdits, 31, true},
                                           CaptionCase{"belowTheCaption", kEdits, 32, false},
                                           CaptionCase{"noMaximiseButton", ":/test/wnd/nomax.xml", 10,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseWndTest, maxboxOffLeavesMinimiseAndCloseOnly)
{
    TestWnd* wnd = shown(":/test/wnd/nomax.xml");
    EXPECT_TRUE(sysButton(wnd, "sysmin")->isVisible());
    EXPECT_FALSE(sysButton(wnd, "sysmax")->isVisible());
    // Restore has to stay hidden as well, or it would show up as the counterpart of a maximise
    // button that is not offered.
    EXPECT_FALSE(sysButton(wnd, "sysrestore")->isVisible());
    EXPECT_TRUE(sysButton(wnd, "sysclose")->isVisible());
}

TEST_F(BaseWndTest, sysmenuOffHidesTheWholeButtonBar)
{
    TestWnd* wnd = shown(":/test/wnd/nosysmenu.xml");
    // The bar still exists and is only hidden, so sysButtons() does not become null for such a
    // window.
    ASSERT_NE(nullptr, wnd->sysButtons());
    EXPECT_FALSE(wnd->sysButtons()->isVisible());
}

TEST_F(BaseWndTest, systemButtonsMaximiseRestoreAndMinimise)
{
    TestWnd* wnd = shown();
    // The order matters: the restore button can be clicked only once maximising has made it
    // visible, and minimising comes last because it takes the window away from the mouse.
    ovtest::clickOn(sysButton(wnd, "sysmax"));
    EXPECT_TRUE(wnd->isMaximized());
    ovtest::clickOn(sysButton(wnd, "sysrestore"));
    EXPECT_FALSE(wnd->isMaximized());
    ovtest::clickOn(sysButton(wnd, "sysmin"));
    EXPECT_TRUE(wnd->isMinimized());
    wnd->showWindow(true);
    EXPECT_FALSE(wnd->isMinimized());
}

// The fractions choose a point on the frame and the offsets shift it, with negative values leading
// inwards from the right and bottom edges.
struct EdgeCase {
    const char* name;
    double x; // of the width: 0 the left edge, 1 the right edge
    double y;
    int dx; // then moved inwards by this many pixels
    int dy;
    Qt::CursorShape cursor;
};

class EdgeCursorTest : public BaseWndTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeCursorTest, cursorShowsTheEdgesUnderIt)
{
    TestWnd* wnd = shown();
    const EdgeCase& c = GetParam();
    // The last pixel is at width - 1, not width. For topRight this gives x = width - 3 and y = 2,
    // both within reach of their edges.
    const QPoint at(int(c.x * (wnd->width() - 1)) + c.dx, int(c.y * (wnd->height() - 1)) + c.dy);
    ovtest::hoverAt(wnd, at);
    EXPECT_EQ(c.cursor, wnd->cursor().shape());
}

// The first two cases fix the width of the band: an offset of 5 from both edges still grabs the
// corner, while 6 grabs nothing.
INSTANTIATE_TEST_SUITE_P(BaseWndTest, EdgeCursorTest,
                         ::testing::Values(EdgeCase{"topLeft", 0, 0, 5, 5, Qt::SizeFDiagCursor},
                                           EdgeCase{"topLeftOutside", 0, 0, 6, 6, Qt::ArrowCursor},
                                           EdgeCase{"topRight", 1, 0, -2, 2, Qt::SizeBDiagCursor},
                                           EdgeCase{"top", 0.5, 0, 0, 3, Qt::SizeVerCursor},
                                           EdgeCase{"bottomLeft", 0, 1, 2, -2, Qt::SizeBDiagCursor},
                                           EdgeCase{"bottomRight", 1, 1, -2, -2, Qt::SizeFDiagCursor},
                                           EdgeCase{"left", 0, 0.5, 1, 0, Qt::SizeHorCursor},
                                           EdgeCase{"right", 1, 0.5, -1, 0, Qt::SizeHorCursor}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseWndTest, withResizingOffEdgesShowNoCursorAndDragTheWindow)
{
    TestWnd* wnd = shown();
    wnd->setResizable(false);
    const QRect before = wnd->geometry();
    ovtest::hoverAt(wnd, QPoint(2, 2));
    EXPECT_EQ(Qt::ArrowCursor, wnd->cursor().shape());
    // The same point would grab the top left corner if resizing were on. Pressed at (2, 2) and
    // moved to (32, 22) from the old corner, the window must shift by (30, 20) and keep its size.
    ovtest::pressAt(wnd, QPoint(2, 2));
    ovtest::moveTo(wnd, before.topLeft() + QPoint(32, 22));
    ovtest::releaseAt(wnd, before.topLeft() + QPoint(32, 22));
    EXPECT_EQ(before.translated(30, 20), wnd->geometry());
}

TEST_F(BaseWndTest, topEdgeAtMinimumHeightOnlyMovesUp)
{
    TestWnd* wnd = shown();
    // Making the present height the minimum puts the frame at its limit from the start, so the top
    // edge may not move down.
    wnd->setMinimumHeight(wnd->height());
    const QRect before = wnd->geometry();
    const QPoint edge(wnd->width() / 2, 2);
    ovtest::hoverAt(wnd, edge);
    ASSERT_EQ(Qt::SizeVerCursor, wnd->cursor().shape());
    ovtest::pressAt(wnd, edge);
    ovtest::moveTo(wnd, wnd->mapToGlobal(edge) + QPoint(0, 20));
    EXPECT_EQ(before, wnd->geometry());
    // The target is taken from the old geometry and lies 20 pixels above it. The edge goes to the
    // mouse itself, so the top at 100 becomes 80 although the press was 2 pixels below the edge;
    // the bottom stays.
    ovtest::moveTo(wnd, before.topLeft() + QPoint(edge.x(), -20));
    ovtest::releaseAt(wnd, before.topLeft() + QPoint(edge.x(), -20));
    EXPECT_EQ(before.adjusted(0, -20, 0, 0), wnd->geometry());
}

TEST_F(BaseWndTest, bottomRightCornerFollowsTheMouse)
{
    TestWnd* wnd = shown();
    const QRect before = wnd->geometry();
    // Pressing exactly on the last pixel means there is no gap between mouse and edge, so the
    // frame grows by just the 40 and 30 pixels the mouse travels.
    const QPoint corner(wnd->width() - 1, wnd->height() - 1);
    ovtest::hoverAt(wnd, corner);
    ovtest::pressAt(wnd, corner);
    const QPoint to = wnd->mapToGlobal(corner) + QPoint(40, 30);
    ovtest::moveTo(wnd, to);
    ovtest::releaseAt(wnd, to);
    EXPECT_EQ(before.adjusted(0, 0, 40, 30), wnd->geometry());
}

TEST_F(BaseWndTest, dragOnAMaximisedWindowRestoresIt)
{
    TestWnd* wnd = shown();
    wnd->showMaximized();
    ASSERT_TRUE(wnd->isMaximized());
    ovtest::pressAt(wnd, QPoint(200, 20));
    ovtest::moveTo(wnd, wnd->mapToGlobal(QPoint(230, 40)));
    EXPECT_FALSE(wnd->isMaximized());
    // The point is mapped anew because the window no longer has its maximised geometry. The
    // release ends the drag, and where the window landed is left unchecked.
    ovtest::releaseAt(wnd, wnd->mapToGlobal(QPoint(10, 10)));
}

TEST_F(BaseWndTest, execClosedByItsCloseButtonGivesZeroAndKeepsTheWindow)
{
    m_wnd = std::make_unique<TestWnd>(kEdits);
    // The driver must exist before exec() is called, because exec() does not return until the
    // window closes; the click happens from inside it.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* modal) {
        ovtest::clickOn(sysButton(static_cast<BaseWnd*>(modal), "sysclose"));
    });
    EXPECT_EQ(0, m_wnd->exec());
    EXPECT_EQ(Qt::WindowModal, m_wnd->windowModality());
    QPointer<TestWnd> alive = m_wnd.get();
    // A window that had scheduled its own deletion would vanish here. Flushing those events makes
    // the next check meaningful, and the window must survive because m_wnd still owns it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(m_wnd->isVisible());
}

TEST_F(BaseWndTest, execEndsWithAccept)
{
    m_wnd = std::make_unique<TestWnd>(kEdits);
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal,
                               [](QWidget* modal) { static_cast<BaseWnd*>(modal)->accept(); });
    // Accepting gives 1, which callers can tell from the 0 of a window that was just closed.
    EXPECT_EQ(1, m_wnd->exec());
}

TEST_F(BaseWndTest, aWindowThatIsNotModalIgnoresAcceptRejectAndEscapeAndGoesWhenClosed)
{
    // This window deletes itself when closed, so it is not put in m_wnd, which would delete it
    // again; the QPointer turns null when it goes.
    QPointer<TestWnd> wnd = new TestWnd(kEdits);
    wnd->show();
    ASSERT_TRUE(ovtest::waitExposed(wnd));
    wnd->accept();
    wnd->reject();
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(wnd->isVisible());
    ovtest::clickOn(sysButton(wnd, "sysclose"));
    // Deletion may follow the click only after further events are processed, hence the wait.
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }));
}

TEST_F(BaseWndTest, bringToFrontShowsAPopupWithoutDropShadow)
{
    m_wnd = std::make_unique<TestWnd>(kEdits);
    m_wnd->bringToFront();
    // windowType() leaves out the hint flags, so the type is compared exactly and the hints are
    // tested bit by bit.
    EXPECT_EQ(Qt::Popup, m_wnd->windowType());
    EXPECT_TRUE(m_wnd->windowFlags() & Qt::NoDropShadowWindowHint);
    EXPECT_TRUE(m_wnd->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_wnd->isVisible());
    EXPECT_EQ(m_wnd.get(), QApplication::activePopupWidget());
    m_wnd->hide();
}

// The two lists run in parallel: enabled[i] is the expected state of entries[i].
struct MenuCase {
    const char* name;
    const char* edit;
    QStringList entries;
    QList<bool> enabled;
};

class EditMenuTest : public BaseWndTest, public ::testing::WithParamInterface<MenuCase> {};

// Every edit holds selected text and the clipboard holds text.
TEST_P(EditMenuTest, rightClickOffersTheEntriesOfTheEdit)
{
    TestWnd* wnd = shown();
    auto* edit = wnd->findChild<QLineEdit*>(GetParam().edit);
    ASSERT_NE(nullptr, edit);
    // With a selection and clipboard text in place, an entry that is disabled or absent must be so
    // because of the kind of edit, not for want of something to copy or paste.
    edit->setText("secret");
    edit->selectAll();
    QApplication::clipboard()->setText("pasted");

    // Filled by the driver while the popup is open. If no popup appears they stay empty and the
    // comparisons below fail.
    QStringList entries;
    QList<bool> enabled;
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* popup) {
        EXPECT_NE(nullptr, qobject_cast<Menu*>(popup));
        for (QAction* action : popup->actions()) {
            entries << action->text();
            enabled << action->isEnabled();
        }
        popup->hide();
    });
    ovtest::clickOn(edit, Qt::RightButton);
    EXPECT_EQ(GetParam().entries, entries);
    EXPECT_EQ(GetParam().enabled, enabled);
    EXPECT_EQ(QString("secret"), edit->selectedText()) << "the edit's own menu did not run";
    // The menu is a child of the edit, so one that was not disposed of after use would pile up
    // with every right click.
    ASSERT_TRUE(ovtest::waitFor([&] { return edit->findChildren<Menu*>().isEmpty(); }));
}

// A password edit lists cut and copy but disables them, whereas a read-only edit drops cut and
// paste from the menu altogether.
INSTANTIATE_TEST_SUITE_P(
    BaseWndTest, EditMenuTest,
    ::testing::Values(
        MenuCase{"plain", "plainEdit", {"Cu&t", "&Copy", "&Paste", "Select All"}, {true, true, true, true}},
        MenuCase{"password",
                 "passwordEdit",
                 {"Cu&t", "&Copy", "&Paste", "Select All"},
                 {false, false, true, true}},
        MenuCase{"readOnly", "readOnlyEdit", {"&Copy", "Select All"}, {true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseWndTest, editMenuActsOnTheEdit)
{
    TestWnd* wnd = shown();
    auto* edit = wnd->findChild<QLineEdit*>("plainEdit");
    edit->setText("abc");
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [](QWidget* popup) {
        // Select All is the last entry. It is fetched while the popup is open and triggered after
        // hiding, so the menu must keep its actions alive beyond that point.
        QAction* selectAll = popup->actions().last();
        popup->hide();
        selectAll->trigger();
    });
    ovtest::clickOn(edit, Qt::RightButton);
    EXPECT_EQ(QString("abc"), edit->selectedText());
}

TEST_F(BaseWndTest, shadowBandIsTranslucentAndThePaintedWindowOpaque)
{
    TestWnd* wnd = shown();
    EXPECT_TRUE(wnd->mask().isEmpty()) << "the offscreen platform composites";
    const QImage image = wnd->grab().toImage();
    // The outermost corner may carry a faint trace of shadow, so its alpha has only to be below 16
    // rather than exactly 0.
    EXPECT_LT(qAlpha(image.pixel(0, 0)), 16);
    EXPECT_EQ(QColor("#2888e2").rgb(), image.pixel(wnd->width() / 2, 20));
    // The pixel just inside the bottom left corner of the margins: columns 0 to 7 and the last 8
    // rows belong to the band, so column 8 and row height - 9 are the first that must be opaque.
    EXPECT_EQ(255, qAlpha(image.pixel(8, wnd->height() - 9)));
}

} // namespace

} // namespace base_wnd_test

#include "BaseWndTest.moc"
