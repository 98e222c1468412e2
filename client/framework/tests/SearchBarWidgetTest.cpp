#include "client/framework/SearchBarWidget.h"

#include "client/framework/SearchResultView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace search_bar_widget_test {

namespace {

// Records the keys it is given; takes all but Left.
class KeyRecorder : public SearchResultView {
public:
    bool navigate(int key) override
    {
        keys.push_back(key);
        return key != Qt::Key_Left;
    }
    void clearSearch() override { ++cleared; }
    std::vector<int> keys;
    int cleared = 0;
};

TEST(SearchBarWidgetTest, reportsEveryChangeAndCancelsOnEscapeOrTheClearButton)
{
    SearchBarWidget bar;
    bar.show();
    QSignalSpy changed(&bar, &SearchBarWidget::searchChanged);
    QSignalSpy cancelled(&bar, &SearchBarWidget::signalCancelSearch);
    auto* clear = bar.findChild<QPushButton*>("btnClr");
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());

    QTest::keyClicks(bar.edit(), "ab");
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), "ab");
    EXPECT_TRUE(clear->isVisible());
    QTest::keyClick(bar.edit(), Qt::Key_Escape);
    EXPECT_EQ(bar.text(), "");
    EXPECT_EQ(changed.last().at(0).toString(), "");
    EXPECT_EQ(cancelled.size(), 1);
    // The clear button stays while the box keeps the focus.
    EXPECT_EQ(bar.edit()->hasFocus(), clear->isVisible());

    bar.setText("x");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(bar.text(), "");
    EXPECT_EQ(cancelled.size(), 2);
    // clear() empties without cancelling.
    bar.setText("y");
    bar.clear();
    EXPECT_EQ(cancelled.size(), 2);
}

TEST(SearchBarWidgetTest, navigationKeysGoToTheResultViewWhileAKeywordIsTyped)
{
    SearchBarWidget bar;
    KeyRecorder view;
    bar.show();
    QTest::keyClick(bar.edit(), Qt::Key_Down);
    bar.setResultView(&view);
    QTest::keyClick(bar.edit(), Qt::Key_Down);
    EXPECT_TRUE(view.keys.empty()); // nothing typed yet
    bar.setText("li");
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Left, Qt::Key_A})
        QTest::keyClick(bar.edit(), static_cast<Qt::Key>(key));
    EXPECT_EQ(view.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Enter}));
    // Left, not taken, moved the cursor before the A was typed.
    EXPECT_EQ(bar.text(), "lai");
    // An emptied box clears the results.
    EXPECT_EQ(0, view.cleared);
    bar.clear();
    EXPECT_EQ(1, view.cleared);
}

} // namespace

} // namespace search_bar_widget_test
