// The LiteWork page in the main window's form: what set-up builds, the
// sub-page switches with the create and template buttons, the captions
// with their unread counts and the LiteWork tab's mark.
#include "client/litework/lists/LwTab.h"

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/UiLoader.h"
#include "client/litework/lists/LwDaliyAthView.h"
#include "client/litework/lists/LwDaliyView.h"
#include "client/litework/lists/LwKnowView.h"
#include "client/litework/lists/LwTaskView.h"
#include "testing/contacts/ContactsFixture.h"

#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lw_tab_test {

namespace {

// Exercises the LiteWork page on the real form of the main window, looking its widgets up by
// object name. The fixture leaves setupUi() to the tests, so the state before set-up can be
// checked too. After set-up, tests switch sub-pages by call or by mouse click and read the effect
// from the stack index, button texts, icons and visibility. Visibility holds only when the form
// itself is shown, hence the show() calls ahead of such checks.
ovtest::ContactsFixture* const contacts = ovtest::ContactsFixture::install();

class LwTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwTabTest() : form(loadUiWidget(QStringLiteral(":/ui/main.ui"))), tab(std::make_unique<LwTab>())
    {
        form->resize(360, 640);
        // The work page of the main window's tabs.
        child<QStackedWidget>("tabStacked")->setCurrentIndex(1);
    }
    ~LwTabTest() override
    {
        // The page works on widgets that belong to the form, so it is released while they still
        // exist.
        tab.reset();
        form.reset();
    }

    template <class T> T* child(const char* name) const
    {
        T* found = form->findChild<T*>(QLatin1String(name));
        // EXPECT records the failure without leaving the function, so a missing widget still comes
        // back as null.
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // Rendered at 40 by 30, the size the tab's icon is set to, for comparison with the status
    // pictures.
    QImage tabIcon() const { return button("tabbtnLitework")->icon().pixmap(40, 30).toImage(); }
    // A template button as the main window makes it.
    QPushButton* addTemplateButton(const QString& name) const
    {
        // The form is the parent and deletes the button. It is also where the page can find it by
        // name.
        auto* b = new QPushButton(form.get());
        b->setObjectName(name);
        // This property marks a template button; a matching name alone is not enough, as the check
        // with "btnTools" shows.
        b->setProperty(LwTab::kTemplateButton, true);
        b->show();
        return b;
    }

    std::unique_ptr<QWidget> form;
    std::unique_ptr<LwTab> tab;
};

TEST_F(LwTabTest, setupWithoutAFormLeavesThePageUntouched)
{
    tab->setupUi(nullptr);
    // The value -1 means that no sub-tab has been clicked yet.
    EXPECT_EQ(-1, tab->lastKind);
    EXPECT_EQ(0, child<QStackedWidget>("lwtabStacked")->count());
    EXPECT_EQ(0, tab->currentIndex());
    tab->setTaskCount(3); // no page: nothing to caption, nothing breaks
    EXPECT_EQ(QStringLiteral("任务"), button("lwbtntask")->text());
}

TEST_F(LwTabTest, setupBuildsTheThreeSubPagesShowingKnowledgeAndTheAuthorList)
{
    tab->setupUi(form.get());
    auto* stack = child<QStackedWidget>("lwtabStacked");
    // Has to hold before the pages are fetched by index below.
    ASSERT_EQ(3, stack->count());
    EXPECT_EQ(stack->widget(0), child<LwKnowView>("lwknowview"));
    EXPECT_EQ(stack->widget(1), child<LwTaskView>("lwtaskview"));
    EXPECT_EQ(LwTaskView::instance(false), child<LwTaskView>("lwtaskview"));
    // The author list and the log list share this one page, so switching between them leaves the
    // stack index at 2.
    QWidget* daily = stack->widget(2);
    EXPECT_EQ(daily, child<LwDaliyAthView>("lwdayathview")->parentWidget());
    EXPECT_EQ(daily, child<LwDaliyView>("lwdayview")->parentWidget());
    for (const char* name : {"lwknowview", "lwtaskview", "lwdayathview", "lwdayview"}) {
        auto* view = child<QListView>(name);
        EXPECT_EQ(QFrame::NoFrame, view->frameShape()) << name;
        EXPECT_EQ(Qt::CustomContextMenu, view->contextMenuPolicy()) << name;
    }
    EXPECT_EQ(0, tab->currentIndex());
    EXPECT_TRUE(button("lwbtnknowlege")->isChecked());
    form->show();
    // A widget counts as visible only when its ancestors are, so the daily page is brought to the
    // front before its lists are checked.
    stack->setCurrentIndex(2);
    EXPECT_TRUE(child<QListView>("lwdayathview")->isVisible());
    EXPECT_FALSE(child<QListView>("lwdayview")->isVisible());
    EXPECT_FALSE(button("retauthviewbtn")->isVisible());
    EXPECT_EQ(QSize(20, 20), button("retauthviewbtn")->iconSize());
}

TEST_F(LwTabTest, subPagesSwitchTheCreateButtonTipAndTheTemplateButtons)
{
    tab->setupUi(form.get());
    form->show();
    // The button starts out visible, so finding it hidden on the task page proves that the switch
    // did it.
    QPushButton* weekly = addTemplateButton(QStringLiteral("工作周报"));
    // A widget of the form named like a template is no template button.
    tab->templateButtonNames = {"工作周报", "不存在", "btnTools"};
    auto* create = button("btnCreateLw");

    tab->showTaskPage();
    EXPECT_EQ(1, tab->currentIndex());
    EXPECT_TRUE(button("lwbtntask")->isChecked());
    EXPECT_FALSE(button("lwbtnknowlege")->isChecked());
    EXPECT_TRUE(create->isVisible());
    EXPECT_EQ(QStringLiteral("创建任务"), create->toolTip());
    EXPECT_FALSE(weekly->isVisible());

    tab->showDailyPage();
    EXPECT_EQ(2, tab->currentIndex());
    EXPECT_TRUE(button("lwbtnday")->isChecked());
    EXPECT_FALSE(button("lwbtntask")->isChecked());
    EXPECT_FALSE(create->isVisible());
    // The daily page hides the create button without touching its tip, which still reads as the
    // task page left it.
    EXPECT_EQ(QStringLiteral("创建任务"), create->toolTip());
    EXPECT_TRUE(weekly->isVisible());
    // "btnTools" is in the list of names but lacks the template property, so it stays visible on
    // this page and on the knowledge page below.
    EXPECT_TRUE(button("btnTools")->isVisible());

    tab->showKnowPage();
    EXPECT_EQ(0, tab->currentIndex());
    EXPECT_EQ(QStringLiteral("分享知识"), create->toolTip());
    EXPECT_TRUE(create->isVisible());
    EXPECT_FALSE(weekly->isVisible());
    EXPECT_TRUE(button("btnTools")->isVisible());

    // With no template names there is nothing to show, yet the page must still switch and hide the
    // create button.
    tab->templateButtonNames.clear();
    tab->showDailyPage();
    EXPECT_EQ(2, tab->currentIndex());
    EXPECT_FALSE(create->isVisible());
}

struct CaptionCase {
    int count;
    const char* know;
    const char* task;
    const char* daily;
};

class LwTabCaptionTest : public LwTabTest, public ::testing::WithParamInterface<CaptionCase> {};

// The three captions get the same count and must follow the same rule, each with its own word in
// front.
TEST_P(LwTabCaptionTest, captionsCountUpTo99)
{
    tab->setupUi(form.get());
    const CaptionCase& c = GetParam();
    tab->setKnowCount(c.count);
    tab->setTaskCount(c.count);
    tab->setDailyCount(c.count);
    EXPECT_EQ(QString::fromUtf8(c.know), button("lwbtnknowlege")->text());
    EXPECT_EQ(QString::fromUtf8(c.task), button("lwbtntask")->text());
    EXPECT_EQ(QString::fromUtf8(c.daily), button("lwbtnday")->text());
}

// The values sit on the edges of the rule: 0 shows the bare word, 1 is the first number in
// brackets, 99 the last exact one, and from 100 on the caption stays at 99+.
INSTANTIATE_TEST_SUITE_P(Counts, LwTabCaptionTest,
                         ::testing::Values(CaptionCase{0, "知识", "任务", "日志"},
                                           CaptionCase{1, "知识(1)", "任务(1)", "日志(1)"},
                                           CaptionCase{99, "知识(99)", "任务(99)", "日志(99)"},
                                           CaptionCase{100, "知识(99+)", "任务(99+)", "日志(99+)"},
                                           CaptionCase{12345, "知识(99+)", "任务(99+)", "日志(99+)"}));

TEST_F(LwTabTest, theTabIsMarkedWhileAnyCountIsAboveNought)
{
    tab->setupUi(form.get());
    const QImage read = getStatusPixmap(70).toImage();
    const QImage unread = getStatusPixmap(69).toImage();
    // If the two pictures were missing or alike, the comparisons below would pass whatever the tab
    // showed.
    ASSERT_FALSE(read.isNull());
    ASSERT_NE(read, unread);
    tab->setKnowCount(0);
    tab->setTaskCount(0);
    tab->setDailyCount(0);
    EXPECT_EQ(QSize(40, 30), button("tabbtnLitework")->iconSize());
    // Images in different formats do not compare equal even with the same pixels, so both sides
    // are brought to ARGB32.
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), tabIcon().convertToFormat(QImage::Format_ARGB32));
    tab->setTaskCount(2);
    EXPECT_EQ(unread.convertToFormat(QImage::Format_ARGB32), tabIcon().convertToFormat(QImage::Format_ARGB32));
    // The daily count rises before the task count falls, so one of them is above nought
    // throughout. The mark must outlast the task count's return to 0, which a page looking at the
    // latest count alone would fail.
    tab->setDailyCount(1);
    tab->setTaskCount(0);
    EXPECT_EQ(unread.convertToFormat(QImage::Format_ARGB32), tabIcon().convertToFormat(QImage::Format_ARGB32));
    tab->setDailyCount(0);
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), tabIcon().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(LwTabTest, subTabClicksSwitchThePageThenRecordTheKind)
{
    tab->setupUi(form.get());
    form->show();
    // Set-up has already put the knowledge page on show, but that does not count as a click and
    // leaves the kind at -1.
    EXPECT_EQ(-1, tab->lastKind);
    QTest::mouseClick(button("lwbtnday"), Qt::LeftButton);
    EXPECT_EQ(2, tab->currentIndex());
    // The recorded kind equals the stack index: 0 for knowledge, 1 for tasks and 2 for daily logs.
    EXPECT_EQ(2, tab->lastKind);
    EXPECT_TRUE(button("lwbtnday")->isChecked());
    QTest::mouseClick(button("lwbtntask"), Qt::LeftButton);
    EXPECT_EQ(1, tab->currentIndex());
    EXPECT_EQ(1, tab->lastKind);
    QTest::mouseClick(button("lwbtnknowlege"), Qt::LeftButton);
    EXPECT_EQ(0, tab->currentIndex());
    EXPECT_EQ(0, tab->lastKind);
}

TEST_F(LwTabTest, anAuthorsLogsShowWithTheBackButtonWhichReturnsToTheAuthors)
{
    tab->setupUi(form.get());
    form->show();
    tab->showDailyPage();
    // The name given here becomes the back button's text with "的日志" appended.
    tab->showUserLogs(true, false, true, QStringLiteral("李娜"));
    auto* back = button("retauthviewbtn");
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(QStringLiteral("李娜的日志"), back->text());
    EXPECT_TRUE(child<QListView>("lwdayview")->isVisible());
    EXPECT_FALSE(child<QListView>("lwdayathview")->isVisible());
    // The button undoes the switch completely: it hides itself and the logs and brings the author
    // list back.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_FALSE(back->isVisible());
    EXPECT_FALSE(child<QListView>("lwdayview")->isVisible());
    EXPECT_TRUE(child<QListView>("lwdayathview")->isVisible());
}

} // namespace

} // namespace lw_tab_test
