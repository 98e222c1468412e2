// The list of readable daily-log authors: own row first then newest log,
// which entries update a row, the roles, and the row painter's rules.
#include "client/litework/lists/LwDaliyAthModel.h"

#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/litework/lists/LwDaliyAthDelegate.h"
#include "client/litework/lists/tests/LwCardTestKit.h"
#include "core/litework/LwRecords.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Screenshots.h"

#include <QAbstractItemModelTester>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <memory>

namespace lw_daliy_ath_model_test {

namespace {

using ovtest::ContactsFixture;

// Runs during static initialization, so the contacts are in place before the suite's setup
// initializes User.
ContactsFixture* const contacts = ContactsFixture::install();

// The number serves as both work id and time offset: 30 gives work id 30 and time 1700000000030. A
// larger number is therefore newer by either measure.
LWCORE::LW_DALIY_AUTH_DATA author(uint32_t uid, int64_t newest, const std::string& title = "工作周报",
                                  bool allRead = true)
{
    LWCORE::LW_DALIY_AUTH_DATA a;
    a.uid = uid;
    a.name = "作者" + std::to_string(uid);
    a.ctime = 1700000000000 + newest;
    a.allread = allRead ? 1 : 0;
    a.workid = newest;
    a.title = title;
    a.summary = "本周完成\n接口联调\n下周上线";
    return a;
}

// Gives each test the model from instance(true) with a model tester attached before the first row
// is added. Fatal mode aborts the run on inconsistent row signals, so the tests also check the
// model's notifications without asserting them.
class LwDaliyAthModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwDaliyAthModelTest() : model(LwDaliyAthModel::instance(true))
    {
        tester = std::make_unique<QAbstractItemModelTester>(model,
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~LwDaliyAthModelTest() override
    {
        // The tester watches the model, so it has to go first; left to member destruction it would
        // outlive the model, which is deleted at the end of this body.
        tester.reset();
        std::unique_ptr<LwDaliyAthModel> gone(model);
    }
    QList<uint> authors() const
    {
        QList<uint> out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row).data(LwDaliyAthModel::AuthorRole).toUInt();
        return out;
    }

    LwDaliyAthModel* model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LwDaliyAthModelTest, ownRowStaysOnTopAndOthersGoNewestLogFirst)
{
    // The user's own entry has the lowest number, 5, and is added second, so neither age nor
    // insertion order could put it on top. The others must come out as 90, 60, 30.
    model->addAuthor(author(ContactsFixture::kLiNa, 30));
    model->addAuthor(author(ContactsFixture::kMe, 5));
    model->addAuthor(author(ContactsFixture::kWangLei, 90));
    model->addAuthor(author(ContactsFixture::kLiuYang, 60));
    EXPECT_EQ((QList<uint>{ContactsFixture::kMe, ContactsFixture::kWangLei, ContactsFixture::kLiuYang,
                           ContactsFixture::kLiNa}),
              authors());
}

TEST_F(LwDaliyAthModelTest, aRowTakesOnlyEntriesAtLeastAsNew)
{
    model->addAuthor(author(ContactsFixture::kLiNa, 30, "工作周报", true));
    // Older than the row (20 against 30), with another title and read flag so that a wrong update
    // would show in either.
    model->addAuthor(author(ContactsFixture::kLiNa, 20, "工作计划", false));
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(QStringLiteral("工作周报"), model->index(0).data(LwDaliyAthModel::TitleRole).toString());
    EXPECT_TRUE(model->index(0).data(LwDaliyAthModel::ReadRole).toBool());

    // A single log updates the author's row too: its id 31 and its time are both above the row's,
    // so title, summary, read flag and time are all replaced.
    LWCORE::LW_ARTICLE_DATA log;
    log.type = 2;
    log.workid = 31;
    log.creatorid = ContactsFixture::kLiNa;
    log.title = "工作总结";
    log.summary = "一\n二";
    log.ctime = 1700000009999;
    log.isread = false;
    model->addLog(log);
    ASSERT_EQ(1, model->rowCount());
    const QModelIndex row = model->index(0);
    EXPECT_EQ(QStringLiteral("工作总结"), row.data(LwDaliyAthModel::TitleRole).toString());
    EXPECT_EQ(QStringLiteral("一-二"), row.data(LwDaliyAthModel::SummaryRole).toString());
    EXPECT_FALSE(row.data(LwDaliyAthModel::ReadRole).toBool());
    EXPECT_EQ(1700000009999, row.data(LwDaliyAthModel::TimeRole).toLongLong());
    // The name a row was made with stays.
    EXPECT_EQ(QString::fromStdString(author(ContactsFixture::kLiNa, 0).name),
              row.data(LwDaliyAthModel::NameRole).toString());
    // Row 1 is past the only row; the author role must still yield an unsigned 0, not an empty
    // variant.
    EXPECT_EQ(QVariant(0u), model->index(0).sibling(0, 0).model()->data(model->index(1, 0), 257));
}

TEST_F(LwDaliyAthModelTest, summaryLinesJoinWithDashesAndClearEmptiesTheList)
{
    model->addAuthor(author(ContactsFixture::kLiNa, 30));
    EXPECT_EQ(QStringLiteral("本周完成-接口联调-下周上线"),
              model->index(0).data(LwDaliyAthModel::SummaryRole).toString());
    // The new title must be readable directly after setData, without a refresh in between.
    EXPECT_TRUE(model->setData(model->index(0), QStringLiteral("新标题"), LwDaliyAthModel::TitleRole));
    EXPECT_EQ(QStringLiteral("新标题"), model->index(0).data(LwDaliyAthModel::TitleRole).toString());
    model->clear();
    EXPECT_EQ(0, model->rowCount());
}

TEST_F(LwDaliyAthModelTest, rowsAre60HighWithTheUnreadMarkTagColourAndOneLineSummary)
{
    // The own row comes first, then 30 before 20, so index 1 is the unread row and index 2 the
    // read one with the custom title.
    model->addAuthor(author(ContactsFixture::kMe, 10, "工作周报", true));
    LWCORE::LW_DALIY_AUTH_DATA unread = author(ContactsFixture::kLiNa, 30, "工作便笺", false);
    // 200 letters without a break can't fit a row 280 wide, which forces the summary to be
    // shortened.
    unread.summary = std::string(200, 'x');
    model->addAuthor(unread);
    model->addAuthor(author(ContactsFixture::kWangLei, 20, "周报（自定义）", true));
    LwDaliyAthDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.decorationSize = QSize(280, 20);
    EXPECT_EQ(60, delegate.sizeHint(option, model->index(0)).height());

    auto rec = lwtest::recordRow(delegate, model->index(1), QSize(280, 60));
    // The tag is the title in brackets with a colon, drawn as a text of its own; its pen tells the
    // two kinds of title apart, orange here and blue for the custom title below.
    const ovtest::PaintRecorder::Text* tag = rec->findText(QStringLiteral("【工作便笺】:"));
    ASSERT_NE(nullptr, tag);
    EXPECT_EQ(QColor(255, 128, 0), tag->pen);
    // QRect built from two points includes both corners, so this is the 8 by 8 square at (48, 3).
    // The read row below must have no picture there.
    EXPECT_NE(nullptr, lwtest::pictureAt(*rec, QRect(QPoint(48, 3), QPoint(55, 10))));
    bool elided = false;
    // Looks for a text ending in the ellipsis character anywhere in the row, so the check doesn't
    // depend on where the summary is drawn.
    for (const auto& text : rec->texts())
        elided = elided || text.text.endsWith(QChar(0x2026));
    EXPECT_TRUE(elided);

    auto other = lwtest::recordRow(delegate, model->index(2), QSize(280, 60));
    ASSERT_NE(nullptr, other->findText(QStringLiteral("【周报（自定义）】:")));
    EXPECT_EQ(QColor(0, 128, 192), other->findText(QStringLiteral("【周报（自定义）】:"))->pen);
    EXPECT_EQ(nullptr, lwtest::pictureAt(*other, QRect(QPoint(48, 3), QPoint(55, 10))));

    // Shows the plain, selected and hovered looks in one picture; nothing about it is asserted
    // here.
    ovtest::saveScreenshot(lwtest::paintCards(delegate,
                                              {{model->index(0)},
                                               {model->index(1), QStyle::State_Enabled | QStyle::State_Selected},
                                               {model->index(2), QStyle::State_Enabled | QStyle::State_MouseOver}},
                                              300),
                           "LwDaliyAthRows");
}

} // namespace

} // namespace lw_daliy_ath_model_test
