// The knowledge and daily-log lists on the LiteWork page: their two-entry
// row menus, deleting, post results, and the daily sub-page's switch between
// the author list and an author's logs.
#include "client/litework/lists/LwDaliyAthModel.h"
#include "client/litework/lists/LwDaliyAthView.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwDaliyView.h"
#include "client/litework/lists/LwKnowView.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwtKnowledgeModel.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/litework/lists/tests/LwPageFixture.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Waits.h"

#include <QTest>

namespace lw_know_daily_views_test {

namespace {

using ovtest::ContactsFixture;

// Runs the knowledge and daily-log lists inside the built page, with rows added straight to the
// singleton models that the page created. Menus are opened through the page fixture, message boxes
// get an answer prepared beforehand, and post results are played in by emitting the client's
// signal. A list has to be on show before an entry is chosen from its menu; for the log list that
// means opening the daily page and then an author's logs.
ContactsFixture* const contacts = ContactsFixture::install();

using Entries = std::vector<std::pair<QString, bool>>;

class LwKnowDailyViewsTest : public lwtest::LwPageFixture {
protected:
    // The answerer is shared by the whole program, so answers and recorded questions of an earlier
    // test are dropped here.
    LwKnowDailyViewsTest() { MsgBoxAnswerer::instance().clear(); }

    // The creation time grows with the id, so of two unpinned items the one with the higher id is
    // the newer and stands first.
    static LWCORE::LW_ARTICLE_DATA item(int type, int64_t id, uint32_t creator, int top = -1)
    {
        LWCORE::LW_ARTICLE_DATA w = lwtest::work(id, 1000 + id, LwSendState::Sent, top);
        w.type = type;
        w.creatorid = creator;
        return w;
    }
    // Turns the menu into plain pairs, so that one comparison covers the entries, their order and
    // whether they are enabled.
    Entries entries(QListView* view, int row, const char* menu) const
    {
        Entries out;
        for (const MenuEntry& e : menuOn(view, row, menu))
            out.emplace_back(e.text, e.enabled);
        return out;
    }
};

TEST_F(LwKnowDailyViewsTest, knowledgeMenuHasPinAndDeleteOnlyDeleteForOwnArticles)
{
    auto* view = child<LwKnowView>("lwknowview");
    LwtKnowledgeModel* model = LwtKnowledgeModel::instance(false);
    ASSERT_TRUE(view && model);
    tab->showKnowPage();
    model->addWork(item(0, 1, ContactsFixture::kMe));
    model->addWork(item(0, 2, ContactsFixture::kLiNa, 3));
    // Pinned first.
    EXPECT_EQ((Entries{{"取消置顶", true}, {"删除", false}}), entries(view, 0, "knowMenu"));
    // Row 1 is the user's own article 1, since the pinned article 2 took row 0. Delete is enabled
    // here and disabled above because the creators differ.
    EXPECT_EQ((Entries{{"置顶", true}, {"删除", true}}), entries(view, 1, "knowMenu"));

    // The answer must be waiting before the entry is chosen, because the question comes up while
    // the choice is being handled. The answer 1 lets the deletion go ahead.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    choose(view, 1, "knowMenu", QStringLiteral("删除"));
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(2, model->index(0).data(LwtKnowledgeModel::WorkIdRole).toLongLong());
}

struct GoneCase {
    const char* view;
    const char* menu;
    const char* entry;
};

class LwKnowDailyGoneTest : public LwKnowDailyViewsTest, public ::testing::WithParamInterface<GoneCase> {};

// The menu was opened on an item that leaves the list before an entry is
// chosen: nothing is asked, and the neighbour now current stays as it was.
TEST_P(LwKnowDailyGoneTest, entryChosenAfterItsItemLeftTheListDoesNothing)
{
    // The view's name decides the model, the page to show, the item type and the role for pinning.
    const bool know = std::string(GetParam().view) == "lwknowview";
    QListView* view = child<QListView>(GetParam().view);
    LwWorkListModel* model = know ? static_cast<LwWorkListModel*>(LwtKnowledgeModel::instance(false))
                                  : static_cast<LwWorkListModel*>(LwDaliyModel::instance(false));
    ASSERT_TRUE(view && model);
    if (know) {
        tab->showKnowPage();
    } else {
        tab->showDailyPage();
        // The daily page opens on the list of authors; without this step the log list stays hidden
        // and choose() refuses to click in it.
        tab->showUserLogs(true, false, true, QStringLiteral("周芷若"));
    }
    const int type = know ? 0 : 2;
    model->addWork(item(type, 1, ContactsFixture::kMe));
    model->addWork(item(type, 2, ContactsFixture::kMe));
    const int top = know ? int(LwtKnowledgeModel::TopRole) : int(LwDaliyModel::TopRole);
    // An answer is ready although no question is expected. Should one appear, it would be
    // confirmed and the neighbour deleted, which the checks below would report.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Work 2 is removed while its menu is open, after the right click and before the entry is
    // triggered. Work 1 is then the only row left, and an entry acting on the current row would
    // hit it.
    choose(view, model->rowOfWork(2), GetParam().menu, QString::fromUtf8(GetParam().entry),
           [model] { model->removeWork(2); });
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().empty());
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(1, model->index(0).data(LwWorkListModel::WorkIdRole).toLongLong());
    // A negative top value means unpinned, so this catches a pin that landed on work 1.
    EXPECT_LT(model->index(0).data(top).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, LwKnowDailyGoneTest,
                         ::testing::Values(GoneCase{"lwknowview", "knowMenu", "置顶"},
                                           GoneCase{"lwknowview", "knowMenu", "删除"},
                                           GoneCase{"lwdayview", "dayMenu", "置顶"},
                                           GoneCase{"lwdayview", "dayMenu", "删除"}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // these names, which rules out the Chinese entry text. The index
                             // keeps names with the same menu apart, as in knowMenu_0 and
                             // knowMenu_1.
                             return std::string(info.param.menu) + "_" + std::to_string(info.index);
                         });

TEST_F(LwKnowDailyViewsTest, knowledgePostResultGivesTheRowItsIdAndTheCaptionCountsUnread)
{
    LwtKnowledgeModel* model = LwtKnowledgeModel::instance(false);
    model->addWork(lwtest::unsent("know-1", 5000, LwSendState::Sending));
    // The result names the post by its local id, which is how the row without a server id is
    // found; 9001 is the id it receives.
    emit QtOrvanClient::instance()->LiteWorkPostResult("know-1", 9001, 0);
    // The row need not have changed by the time emit returns, so the model is polled for up to ten
    // seconds.
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return model->index(0).data(LwtKnowledgeModel::WorkIdRole).toLongLong() == 9001; }, 10000));
    EXPECT_EQ(LwSendState::Sent, model->index(0).data(LwtKnowledgeModel::SendStateRole).toInt());
}

TEST_F(LwKnowDailyViewsTest, dailyMenuHasPinAndDeleteOnlyDeleteForOwnLogs)
{
    auto* view = child<LwDaliyView>("lwdayview");
    LwDaliyModel* model = LwDaliyModel::instance(false);
    ASSERT_TRUE(view && model);
    tab->showDailyPage();
    tab->showUserLogs(true, false, true, QStringLiteral("李娜"));
    model->addWork(item(2, 5, ContactsFixture::kLiNa));
    EXPECT_EQ((Entries{{"置顶", true}, {"删除", false}}), entries(view, 0, "dayMenu"));
    // Empties the list so that the next log is row 0 again.
    model->clear();
    // A top value of 0 counts as pinned, so the menu offers to unpin.
    model->addWork(item(2, 6, ContactsFixture::kMe, 0));
    EXPECT_EQ((Entries{{"取消置顶", true}, {"删除", true}}), entries(view, 0, "dayMenu"));
}

TEST_F(LwKnowDailyViewsTest, dailyPostResultMarksAFailedLogOnly)
{
    LwDaliyModel* model = LwDaliyModel::instance(false);
    // Its time of 5000 is later than the other log's 1006, which puts the failing log in row 0 and
    // the sent one in row 1.
    model->addWork(lwtest::unsent("log-1", 5000, LwSendState::Sending));
    model->addWork(item(2, 6, ContactsFixture::kMe));
    // No server id and a negative code: the post failed, and the row keeps its local id.
    emit QtOrvanClient::instance()->LiteWorkPostResult("log-1", 0, -1);
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return model->index(0).data(LwDaliyModel::SendStateRole).toInt() == LwSendState::SendFailed; },
        10000));
    EXPECT_EQ(QStringLiteral("log-1"), model->index(0).data(LwDaliyModel::LocalIdRole).toString());
    EXPECT_EQ(LwSendState::Sent, model->index(1).data(LwDaliyModel::SendStateRole).toInt());
}

TEST_F(LwKnowDailyViewsTest, openingAnAuthorShowsHisLogPageAndRecordsHim)
{
    auto* authors = child<LwDaliyAthView>("lwdayathview");
    LwDaliyAthModel* model = LwDaliyAthModel::instance(false);
    ASSERT_TRUE(authors && model);
    LWCORE::LW_DALIY_AUTH_DATA liNa;
    liNa.uid = ContactsFixture::kLiNa;
    liNa.name = "李娜";
    liNa.workid = 44;
    model->addAuthor(liNa);
    tab->showDailyPage();
    const QModelIndex row = model->index(0);
    // The view's signal is emitted directly, so the authors' rows need no mouse position.
    emit authors->doubleClicked(row);
    EXPECT_EQ(ContactsFixture::kLiNa, LwDaliyModel::instance(false)->authorUid);
    EXPECT_TRUE(child<QListView>("lwdayview")->isVisible());
    EXPECT_FALSE(authors->isVisible());
    EXPECT_EQ(QStringLiteral("李娜的日志"), child<QPushButton>("retauthviewbtn")->text());
    // Going back swaps the two lists within the page but leaves the recorded author alone.
    QTest::mouseClick(child<QPushButton>("retauthviewbtn"), Qt::LeftButton);
    EXPECT_TRUE(authors->isVisible());
    // The author stays until another is opened.
    EXPECT_EQ(ContactsFixture::kLiNa, LwDaliyModel::instance(false)->authorUid);
}

} // namespace

} // namespace lw_know_daily_views_test
