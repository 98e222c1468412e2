// The organisation tree, the search results and the pickers' organisation
// rows with the development stack's large seed (a company of 5,000 people),
// every model under QAbstractItemModelTester: the department of every fifth
// person loads whole as inserted rows with no photo read; a search lists a
// page of each category, and scrolling to the end of a cut list lists the
// next page; picker rows make their avatars only when read.
#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgNodes.h"
#include "client/contacts/OrgPickerRows.h"
#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchModel.h"
#include "client/contacts/PYSearchView.h"
#include "client/framework/Skin.h"
#include "client/framework/TreeItemDelegate.h"
#include "core/client/OrganizationMngr.h"
#include "testing/company/LargeCompany.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/devserver/DevLargeSeed.h"
#include "testing/gui/Waits.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace large_company_models_test {

namespace {

using ovtest::ContactsFixture;

constexpr int kPeople = 5000;
constexpr auto kFatal = QAbstractItemModelTester::FailureReportingMode::Fatal;

ContactsFixture* const contacts = ContactsFixture::installLarge(kPeople);

const ovtest::LargeCompany& company()
{
    static const ovtest::LargeCompany made(kPeople, ContactsFixture::kRootGroup,
                                           devserver::LargeSeed::kFirstGroup,
                                           devserver::LargeSeed::kFirstUid);
    return made;
}

class LargeCompanyModelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
        // The company arrived with the structure of the first sign-in.
        ASSERT_TRUE(
            ovtest::waitUntil([orgs] { return !orgs->GetMembers(company().largeDepartment()).empty(); }));
    }
};

TEST_F(LargeCompanyModelsTest, theLargeDepartmentLoadsEveryPersonAsInsertedRowsWithoutReadingPhotos)
{
    std::unique_ptr<OrgModel> model(OrgModel::instance(true));
    QAbstractItemModelTester tester(model.get(), kFatal);
    ASSERT_TRUE(model->loadGroup(ContactsFixture::kRootGroup));
    const uint32_t department = company().largeDepartment();
    const QModelIndex index = model->indexOfNode(model->findGroupNode(department));
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(0, model->rowCount(index));
    const int cachedBefore = AvatarMgr::instance(true)->cachedPhotos();
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model->loadGroup(department));
    ASSERT_EQ(1, inserted.size());
    EXPECT_EQ(index, inserted.at(0).at(0).value<QModelIndex>());
    EXPECT_EQ(kPeople / ovtest::LargeCompany::kLargeDepartmentEvery, model->rowCount(index));
    EXPECT_EQ(cachedBefore, AvatarMgr::instance(true)->cachedPhotos())
        << "photos wait for their rows to show";
}

// A search view of 280 x 400 pixels, shown, with the results of the keyword;
// its model under the tester.
struct ShownSearch {
    explicit ShownSearch(const char* keyword)
    {
        view.resize(280, 400);
        view.show();
        view.search(QString::fromUtf8(keyword));
    }
    PYSearchView view;
    QAbstractItemModelTester tester{view.searchModel(), kFatal};
};

TEST_F(LargeCompanyModelsTest, aSearchListsAPageAndScrollingToTheEndListsTheNext)
{
    ShownSearch shown("1510");
    PYSearchView& view = shown.view;
    const PYSearchModel& model = *view.searchModel();
    const int page = model.limit();
    ASSERT_GT(page, 0);
    const int firstPage = static_cast<int>(model.category(kSearchMembers).entries.size());
    EXPECT_EQ(page, firstPage);
    EXPECT_TRUE(model.category(kSearchMembers).more);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(2 * page, static_cast<int>(model.category(kSearchMembers).entries.size()));
    EXPECT_EQ("1510", view.keyword().toStdString());
}

// The next page comes as rows inserted below the listed ones: those stay the
// same rows, the current one stays current and the list stays where it was.
TEST_F(LargeCompanyModelsTest, scrollingToTheEndInsertsTheNextPageBelowTheListedRows)
{
    ShownSearch shown("1510");
    PYSearchView& view = shown.view;
    const PYSearchModel& model = *view.searchModel();
    const QModelIndex members = model.index(0, 0);
    std::vector<const NodeData*> listed;
    for (int row = 0; row < model.rowCount(members); ++row)
        listed.push_back(model.index(row, 0, members).data().value<NodeData*>());
    const NodeData* current = view.listDelegate()->current().data().value<NodeData*>();
    ASSERT_EQ(listed.front(), current);
    QSignalSpy resets(view.searchModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view.searchModel(), &QAbstractItemModel::rowsInserted);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const int scrolled = view.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(0, resets.count());
    EXPECT_FALSE(inserted.isEmpty());
    ASSERT_EQ(2 * listed.size(), static_cast<size_t>(model.rowCount(model.index(0, 0))));
    for (size_t row = 0; row < listed.size(); ++row)
        EXPECT_EQ(listed[row], model.index(int(row), 0, model.index(0, 0)).data().value<NodeData*>());
    EXPECT_EQ(current, view.listDelegate()->current().data().value<NodeData*>());
    QCoreApplication::processEvents();
    EXPECT_EQ(scrolled, view.verticalScrollBar()->value());
}

// A search asks for no photo; the rows painted ask for theirs, each person
// once. The people found by this number are listed by no other test.
TEST_F(LargeCompanyModelsTest, aSearchAsksForThePhotosOfThePaintedRowsOnly)
{
    AvatarMgr& avatars = *AvatarMgr::instance(true);
    avatars.requestAvatar(devserver::LargeSeed::kFirstUid, true);
    ASSERT_TRUE(ovtest::waitFor([&] { return avatars.queuedRequests() == 0; }, 10000));
    avatars.stopTimer();
    PYSearchView view;
    view.resize(280, 400);
    view.show();
    ASSERT_TRUE(ovtest::waitExposed(&view));
    avatars.stopTimer();
    view.search(QStringLiteral("15100004"));
    const PYSearchModel& model = *view.searchModel();
    ASSERT_TRUE(model.category(kSearchMembers).more);
    EXPECT_EQ(0, avatars.queuedRequests());
    view.repaint();
    int painted = 0;
    const QModelIndex members = model.index(0, 0);
    for (int row = 0; row < model.rowCount(members); ++row)
        painted += view.viewport()->rect().intersects(view.visualRect(model.index(row, 0, members))) ? 1 : 0;
    ASSERT_GT(painted, 0);
    ASSERT_LT(painted, model.rowCount(members));
    EXPECT_EQ(painted, avatars.queuedRequests());
    view.repaint();
    EXPECT_EQ(painted, avatars.queuedRequests());
    // The queue is served again, as after any deferred request.
    avatars.requestAvatar(devserver::LargeSeed::kFirstUid, true);
}

TEST_F(LargeCompanyModelsTest, pickerRowsOfTheLargeDepartmentComeAPageAtATimeAndMakeTheirAvatarsWhenRead)
{
    std::unique_ptr<OrgModel> model(OrgModel::instance(true));
    model->loadGroup(ContactsFixture::kRootGroup);
    const uint32_t department = company().largeDepartment();
    model->loadGroup(department);
    QTreeWidget tree;
    QAbstractItemModelTester tester(tree.model(), kFatal);
    tree.resize(280, 400);
    tree.show();
    auto* row = new QTreeWidgetItem;
    tree.addTopLevelItem(row);
    const auto* group = static_cast<const OrgGroupNode*>(model->findGroupNode(department));
    OrgPickerRows::addGroupContent(row, *group);
    row->setExpanded(true);
    ASSERT_EQ(static_cast<int>(OrgPickerRows::kPageRows), row->childCount());
    QTreeWidgetItem* person = row->child(0);
    EXPECT_FALSE(person->data(0, TreeItemDelegate::GroupRole).toBool());
    const QPixmap avatar = person->data(0, TreeItemDelegate::AvatarRole).value<QPixmap>();
    EXPECT_EQ(QSize(26, 26), avatar.size());
    // Scrolling to the end adds the next page until every member is listed, in order.
    for (int shown = 0; shown != row->childCount();) {
        shown = row->childCount();
        tree.verticalScrollBar()->setValue(tree.verticalScrollBar()->maximum());
    }
    std::vector<uint32_t> listed;
    for (int i = 0; i < row->childCount(); ++i)
        listed.push_back(row->child(i)->data(0, TreeItemDelegate::UidRole).toUInt());
    std::vector<uint32_t> members;
    for (const OrgMemberNode& member : group->members) {
        if (member.uid != 0 && member.joined())
            members.push_back(member.uid);
    }
    EXPECT_EQ(kPeople / ovtest::LargeCompany::kLargeDepartmentEvery, static_cast<int>(members.size()));
    EXPECT_EQ(members, listed);
}

} // namespace

} // namespace large_company_models_test
