// The search result view over the signed-in client's contacts: searching,
// the search box's keys and the mouse.
#include "client/contacts/PYSearchView.h"

#include "client/app/User.h"
#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchModel.h"
#include "client/contacts/tests/SearchTestData.h"
#include "client/framework/Skin.h"
#include "testing/gui/Screenshots.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace py_search_view_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::rowText;

// Installed before the suites run, so the view's searches find the fixture's contacts once the
// set-up below is done.
ContactsFixture* const contacts = ContactsFixture::install();

class PYSearchViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        ovtest::prepareSearchData();
    }
    PYSearchViewTest()
    {
        // The rows need a laid-out viewport for visualRect(). The seven rows that 李娜 gives take 7
        // * 36 = 252 pixels, so the 400 pixel height shows them without scrolling.
        view.resize(280, 400);
        view.show();
    }
    std::string current() const { return rowText(view.listDelegate()->current()); }
    // A mouse event of the button sent to the view's viewport at the row.
    void mouse(QEvent::Type type, Qt::MouseButton button, const QModelIndex& row)
    {
        // visualRect() is in viewport coordinates, which is why the event goes to the viewport and
        // not to the view.
        const QPoint at = view.visualRect(row).center();
        // A move carries no pressed button, so it counts as hovering and not as dragging.
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack and its effects can be checked right after the call.
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    PYSearchView view;
};

TEST_F(PYSearchViewTest, searchMakesTheFirstResultCurrentAndSpacesKeepIt)
{
    // The blanks around the keyword are trimmed, and the current row is the first result, not the
    // header above it.
    view.search(QString::fromUtf8("  李娜 "));
    EXPECT_EQ("李娜", view.keyword().toStdString());
    EXPECT_EQ("50:李娜", current());
    // A keyword of blanks only is ignored: the keyword, the three headers and the current row
    // stay. Emptying the list takes clearSearch().
    view.search("   ");
    EXPECT_EQ("李娜", view.keyword().toStdString());
    EXPECT_EQ(3, view.model()->rowCount());
    EXPECT_EQ("50:李娜", current());
    view.search(QString::fromUtf8("吴婷"));
    EXPECT_EQ("18:吴婷", current());
    EXPECT_TRUE(view.isExpanded(view.model()->index(1, 0)));
    view.clearSearch();
    EXPECT_EQ(0, view.model()->rowCount());
    EXPECT_TRUE(view.keyword().isEmpty());
}

// The two lists run in parallel, with one expected current row for each key.
struct KeyCase {
    const char* what;
    std::vector<int> keys;
    std::vector<std::string> currents; // after each key
};

class PYSearchKeyCases : public PYSearchViewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PYSearchKeyCases, arrowsSkipHeadersAndWrapAtTheEnd)
{
    view.search(QString::fromUtf8("李娜"));
    std::vector<std::string> seen;
    for (const int key : GetParam().keys) {
        // navigate() returns true also when Up finds no earlier result and the current row stays.
        EXPECT_TRUE(view.navigate(key));
        seen.push_back(current());
    }
    EXPECT_EQ(GetParam().currents, seen) << GetParam().what;
}

// The search starts on 50:李娜, with three more results below it. Down from the last result goes
// back to the first, so the fourth Down ends on 50:李娜, but Up does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Keys, PYSearchKeyCases,
    ::testing::Values(KeyCase{"down through every category",
                              {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
                              {"18:李娜", "98:午餐小分队/李娜", "98:项目讨论组/李娜"}},
                      KeyCase{"down on the last wraps",
                              {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
                              {"18:李娜", "98:午餐小分队/李娜", "98:项目讨论组/李娜", "50:李娜"}},
                      KeyCase{"up on the first stays", {Qt::Key_Up, Qt::Key_Up}, {"50:李娜", "50:李娜"}},
                      KeyCase{"up over a header",
                              {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up},
                              {"18:李娜", "98:午餐小分队/李娜", "18:李娜", "50:李娜"}}));

TEST_F(PYSearchViewTest, returnReportsTheCurrentRowOnlyWhenThereIsOne)
{
    QSignalSpy entered(&view, &PYSearchView::keyEnter);
    view.search(QString::fromUtf8("李娜"));
    // Moves off the row the search chose, so the signal must carry the current row and not simply
    // the first one.
    view.navigate(Qt::Key_Down);
    EXPECT_TRUE(view.navigate(Qt::Key_Enter));
    ASSERT_EQ(1, entered.size());
    EXPECT_EQ("18:李娜", rowText(entered.at(0).at(0).value<QModelIndex>()));
    // A key the view does not handle gives false.
    EXPECT_FALSE(view.navigate(Qt::Key_Left));

    // Without results there is no current row, so Return gives false and emits nothing: the count
    // stays at the 1 from before.
    view.search("zzz");
    EXPECT_FALSE(view.listDelegate()->current().isValid());
    EXPECT_FALSE(view.navigate(Qt::Key_Return));
    EXPECT_EQ(1, entered.size());
}

TEST_F(PYSearchViewTest, mouseMovesTheBarAndOnlyTheLeftButtonActs)
{
    view.search(QString::fromUtf8("李娜"));
    // Header 2 is the rooms, and its row 1 is the last result, far from the first row that the
    // search made current.
    const QModelIndex rooms = view.model()->index(2, 0);
    const QModelIndex room = view.model()->index(1, 0, rooms);
    mouse(QEvent::MouseMove, Qt::NoButton, room);
    EXPECT_EQ("98:项目讨论组/李娜", current());

    QSignalSpy focused(&view, &PYSearchView::viewFocused);
    QSignalSpy opened(&view, &QAbstractItemView::doubleClicked);
    // Press, release, double click and release is the order Qt delivers for a double click, with
    // the second press replaced by the double click event.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, room);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, room);
    mouse(QEvent::MouseButtonDblClick, Qt::RightButton, room);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, room);
    EXPECT_EQ(0, focused.size());
    EXPECT_EQ(0, opened.size());
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, room);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, room);
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, room);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, room);
    // The whole left sequence reports focus once, although it holds both a press and a double
    // click.
    EXPECT_EQ(1, focused.size());
    ASSERT_EQ(1, opened.size());
    EXPECT_EQ(room, opened.at(0).at(0).value<QModelIndex>());
}

TEST_F(PYSearchViewTest, screenshotOfAPicker)
{
    view.setCheckable(true);
    // Checked as a friend only, so a member row of the same person keeps an empty box in the
    // picture.
    view.listDelegate()->setChecked(ContactsFixture::kLiNa, true, PYSearchListDelegate::CheckFriend);
    view.search(QString::fromUtf8("李"));
    view.navigate(Qt::Key_Down);
    const QImage shot = view.grab().toImage();
    // Only the saving is checked; the picture itself is not compared with anything.
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "search-results").isEmpty());
}

} // namespace

} // namespace py_search_view_test
