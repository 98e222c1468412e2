// The search box over the result view of the signed-in client's contacts: its
// idle and active states, the keys it hands on and the focus leaving it.
#include "client/framework/SearchBarWidget.h"

#include "client/app/User.h"
#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchView.h"
#include "client/contacts/tests/SearchTestData.h"
#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace search_bar_results_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::rowText;

// The keys that reach the window, past the bar.
class KeyWatch : public QObject {
public:
    // Records and returns false, so the event still goes on to the window. Qt passes a key on to
    // the parent widget while nobody has accepted it, so a key that the bar or its edit uses up
    // does not show here.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
    QList<int> keys;
};

ContactsFixture* const contacts = ContactsFixture::install();

// The bar over its result view and a third widget to take the focus, in one
// shown window.
class SearchBarResultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        ovtest::prepareSearchData();
    }
    // Each test gets new widgets. All three are children of the window, which is a member and
    // deletes them with itself.
    SearchBarResultsTest()
    {
        auto* layout = new QVBoxLayout(&window);
        bar = new SearchBarWidget(&window, true);
        bar->setObjectName(QStringLiteral("mainSearch"));
        view = new PYSearchView(&window);
        other = new QLineEdit(&window);
        layout->addWidget(bar);
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(280, 400);
        window.show();
        // Focus events need an active window, and most of these tests turn on them. EXPECT is used
        // because the fatal ASSERT macros cannot return from a constructor.
        EXPECT_TRUE(ovtest::waitActive(&window));
    }
    // Typed as an input method commits it: the whole text at the cursor.
    void type(const QString& text)
    {
        bar->edit()->setFocus();
        // One insert is one text change, whatever its length, whereas keyClicks gives one for each
        // letter.
        bar->edit()->insert(text);
    }
    // Page 0 belongs to the idle bar and page 1 to the active one. The search takes a
    // QStackedWidget from below the bar without a name, so a second one in there would make the
    // result ambiguous.
    int iconPage() const { return bar->findChild<QStackedWidget*>()->currentIndex(); }

    QWidget window;
    SearchBarWidget* bar = nullptr;
    PYSearchView* view = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchBarResultsTest, upGoesToTheResultViewAndTheCursorStaysWhereItWas)
{
    bar->setResultView(view);
    QObject::connect(bar, &SearchBarWidget::searchChanged, view, &PYSearchView::search);
    type(QStringLiteral("李娜"));
    // Between the two characters, so a jump to either end would show in the check below.
    bar->edit()->setCursorPosition(1);
    KeyWatch watch;
    window.installEventFilter(&watch);
    QTest::keyClick(bar->edit(), Qt::Key_Down);
    // The number is the row's flags as rowText writes them: Down goes from the 50 row to the 18
    // row with the same name, and Up goes back.
    EXPECT_EQ("18:李娜", rowText(view->listDelegate()->current()));
    QTest::keyClick(bar->edit(), Qt::Key_Up);
    EXPECT_EQ("50:李娜", rowText(view->listDelegate()->current()));
    EXPECT_EQ(1, bar->edit()->cursorPosition());
    EXPECT_EQ(QStringLiteral("李娜"), bar->edit()->text());
    EXPECT_TRUE(watch.keys.isEmpty());
}

TEST_F(SearchBarResultsTest, returnGoesToTheResultViewOnlyWhileAResultIsCurrent)
{
    QSignalSpy returned(bar->edit(), &QLineEdit::returnPressed);
    QSignalSpy entered(view, &PYSearchView::keyEnter);
    // Connected before the text is typed, so the view already has a current result when the bar is
    // given the view further down.
    QObject::connect(bar, &SearchBarWidget::searchChanged, view, &PYSearchView::search);
    type(QStringLiteral("李娜"));
    // No result view yet: the edit has the key.
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    EXPECT_EQ(1, returned.size());
    EXPECT_EQ(0, entered.size());

    bar->setResultView(view);
    // The same key now ends in the view: the edit's count stays at 1 and keyEnter carries the
    // current row.
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    EXPECT_EQ(1, returned.size());
    ASSERT_EQ(1, entered.size());
    EXPECT_EQ("50:李娜", rowText(entered.at(0).at(0).value<QModelIndex>()));

    // The new text starts another search, which finds nothing. With no current row the key falls
    // back to the edit, whose count goes from 1 to 2.
    bar->edit()->setText(QStringLiteral("zzz"));
    QTest::keyClick(bar->edit(), Qt::Key_Return);
    EXPECT_EQ(2, returned.size());
}

TEST_F(SearchBarResultsTest, withoutAResultViewAnEmptiedTextOnlyReportsTheChange)
{
    QSignalSpy changed(bar, &SearchBarWidget::searchChanged);
    bar->edit()->setFocus();
    QTest::keyClicks(bar->edit(), QStringLiteral("ab"));
    bar->edit()->clear();
    // Two letters and the clearing make three changes, the last with an empty text.
    ASSERT_EQ(3, changed.size());
    EXPECT_EQ(QString(), changed.last().at(0).toString());
    // An empty text alone does not make the bar idle while its edit keeps the focus.
    EXPECT_FALSE(bar->isIdle());
}

TEST_F(SearchBarResultsTest, focusOnAnotherWidgetClearsTheBarButTheResultViewKeepsIt)
{
    bar->setResultView(view);
    type(QStringLiteral("李娜"));
    EXPECT_FALSE(bar->isIdle());
    EXPECT_EQ(1, iconPage());

    view->setFocus();
    EXPECT_EQ(QStringLiteral("李娜"), bar->edit()->text());
    EXPECT_FALSE(bar->isIdle());

    // The focus returns to the edit first, so the next step is a move from the edit to a widget
    // that is not the result view.
    bar->edit()->setFocus();
    other->setFocus();
    EXPECT_TRUE(bar->edit()->text().isEmpty());
    EXPECT_TRUE(bar->isIdle());
    EXPECT_EQ(0, iconPage());
}

TEST_F(SearchBarResultsTest, aClickInTheResultsGivesTheFocusBackToTheEdit)
{
    bar->setResultView(view);
    QObject::connect(bar, &SearchBarWidget::searchChanged, view, &PYSearchView::search);
    type(QStringLiteral("李娜"));
    const QModelIndex row = view->listDelegate()->current();
    ASSERT_TRUE(row.isValid());
    // Item views take their mouse events on the viewport, and visualRect is in its coordinates;
    // the row was asserted valid because an invalid one has an empty rectangle.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
    // The focus may come back after the click has been handled, so the test waits up to five
    // seconds for it.
    EXPECT_TRUE(ovtest::waitFor([&] { return bar->edit()->hasFocus(); }, 5000));
    EXPECT_EQ(QStringLiteral("李娜"), bar->edit()->text());
}

TEST_F(SearchBarResultsTest, aTextSetByTheProgramOnAnIdleBarMakesItActive)
{
    bar->setResultView(view);
    // With the focus elsewhere, the text change is the one thing that can wake the bar.
    other->setFocus();
    ASSERT_TRUE(bar->isIdle());
    QSignalSpy changed(bar, &SearchBarWidget::searchChanged);
    bar->edit()->setText(QStringLiteral("王"));
    EXPECT_FALSE(bar->isIdle());
    EXPECT_EQ(1, iconPage());
    ASSERT_EQ(1, changed.size());
    ovtest::saveScreenshot(window.grab().toImage(), "SearchBarResultsTest-active");
}

TEST_F(SearchBarResultsTest, selectSearchTextSelectsOnlyAText)
{
    bar->selectSearchText();
    EXPECT_FALSE(bar->edit()->hasSelectedText());
    type(QStringLiteral("刘洋"));
    bar->selectSearchText();
    EXPECT_EQ(QStringLiteral("刘洋"), bar->edit()->selectedText());
}

TEST_F(SearchBarResultsTest, theClearButtonEmptiesTheBarAndKeepsTheFocusInIt)
{
    bar->setResultView(view);
    type(QStringLiteral("刘洋"));
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("btnClr")), Qt::LeftButton);
    EXPECT_TRUE(bar->edit()->text().isEmpty());
    // Were the button to take the focus, the edit would lose it, and the bar could go idle as it
    // does when another widget is focused.
    EXPECT_TRUE(bar->edit()->hasFocus());
    EXPECT_FALSE(bar->isIdle());
}

} // namespace

} // namespace search_bar_results_test
