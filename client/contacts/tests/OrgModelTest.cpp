/*
 * Checks the organisation tree, the painter of its rows and the invitation list. One OrgModel
 * serves the suite, so tests undo the pins and organisations they add, while loaded groups may
 * stay loaded. Changes come in as the client's orgChanged and orgInvite signals followed by
 * processEvents(), or as direct calls such as loadGroup() and setGroupTopmost(). Results are read
 * as joined row names, as nodes and through signal spies. A department's node comes with its
 * parent's children, so the parent is loaded first. The painter tests draw the same nodes into a
 * PaintRecorder.
 */
#include "client/contacts/OrgModel.h"

#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/OrgInviteModel.h"
#include "client/contacts/OrgTreeDelegate.h"
#include "client/contacts/tests/OrgTestData.h"
#include "client/framework/Skin.h"
#include "testing/gui/PaintRecorder.h"

#include <QAbstractItemModelTester>
#include <QPainter>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace org_model_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::OrgTestData;

// Initialised at namespace scope, so the fixture data is installed before the tests of this file
// start.
ContactsFixture* const contacts = ContactsFixture::install();

// Organisation and sender are the same for each invitation made here; the group id is what tells
// them apart.
Orvan::OrgInvite invite(uint32_t grpid, const std::string& group)
{
    Orvan::OrgInvite i;
    i.orgid = 900;
    i.org_name = "外部组织";
    i.grpid = grpid;
    i.grp_name = group;
    i.from_uid = ContactsFixture::kChenJing;
    i.from_name = "陈静";
    i.as_name = "张伟";
    return i;
}

// One model for the program: each new one syncs and drops the test's own
// organisations again.
class OrgModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        model = OrgTestData::makeModel();
    }
    // The model testers belong to the single tests, so none is left watching when the model goes.
    static void TearDownTestSuite() { delete model; }
    void SetUp() override
    {
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    static NodeData* node(const QModelIndex& index) { return index.data().value<NodeData*>(); }
    // Null for an id that isn't in the tree, for example a department whose parent hasn't been
    // loaded. Use it directly only with ids known to be there.
    static OrgGroupNode* group(uint32_t id) { return static_cast<OrgGroupNode*>(model->findGroupNode(id)); }
    // The top-level rows as "<flags>:<name>" ("*" marks a pinned one).
    static std::string topRowText() { return topRows().join("|").toStdString(); }
    static QStringList topRows()
    {
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            const NodeData* n = node(model->index(r, 0));
            // The flags say which node type is behind the pointer, so they must be checked before
            // the cast. The invitation row has a label and no group.
            if (n->flags == kOrgInviteGroupFlags) {
                rows << static_cast<const OrgInviteGroupNode*>(n)->label;
                continue;
            }
            const auto* g = static_cast<const OrgGroupNode*>(n);
            rows << (g->pinned ? "*" : "") + g->name;
        }
        return rows;
    }
    static QStringList childNames(uint32_t id)
    {
        QStringList names;
        // A group's children hold departments and members in one list; here too the flags choose
        // the cast.
        for (const NodeData* n : group(id)->children)
            names << (n->flags == kOrgGroupFlags ? static_cast<const OrgGroupNode*>(n)->name
                                                 : static_cast<const OrgMemberNode*>(n)->name);
        return names;
    }
    // Announces the change as the client would, then runs the event loop once so that queued
    // deliveries reach the model before the test looks.
    static void emitChanged(Orvan::DATA_CHANGE_TYPE type, uint32_t root, const std::string& name)
    {
        emit QtOrvanClient::instance()->orgChanged(type, root, name);
        QCoreApplication::processEvents();
    }

    static OrgModel* model;
    // Every change the model makes is checked as it happens.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

OrgModel* OrgModelTest::model = nullptr;

TEST_F(OrgModelTest, pendingInvitationShowsAsRowZeroAboveTheOrganisations)
{
    // The core's organisation first, the announced ones sorted in by pinyin.
    EXPECT_EQ("新组织邀请|千人集团|五百集团|星河科技有限公司|远山科技|云帆咨询", topRowText());
    ASSERT_EQ(1u, model->inviteGroup().invites.size());
    const OrgInviteData& pending = model->inviteGroup().invites.front();
    EXPECT_EQ(ContactsFixture::kPlatformGroup, pending.groupId);
    EXPECT_EQ("平台组", pending.groupName);
    EXPECT_EQ(ContactsFixture::kChenJing, pending.fromUid);
    // Code that asks for the existing instance gets this very model.
    EXPECT_EQ(model, OrgModel::instance(false));
    EXPECT_TRUE(model->isRootGroup(ContactsFixture::kRootGroup));
    // An id that isn't in the tree is refused quietly: false, null and -1.
    EXPECT_FALSE(model->loadGroup(123456));
    EXPECT_EQ(nullptr, model->findGroupNode(123456));
    EXPECT_EQ(-1, model->removeGroup(123456));
}

TEST_F(OrgModelTest, invitationRowComesWithTheFirstInvitationAndGoesWithTheLast)
{
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    reminds->clearAll(false);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // Same group as the invitation present at the start, so that sending it at the end brings the
    // row back for the tests that follow.
    const Orvan::OrgInvite stored = invite(ContactsFixture::kPlatformGroup, "平台组");

    model->clearInvites(true);
    ASSERT_EQ(1, removed.size());
    // Argument 1 of rowsRemoved is the first removed row. The organisations then move up, so row 0
    // is an organisation again.
    EXPECT_EQ(0, removed.at(0).at(1).toInt());
    EXPECT_EQ("千人集团", topRows().at(0));
    model->clearInvites(true); // nothing left: no notification
    EXPECT_EQ(1, removed.size());

    emit QtOrvanClient::instance()->orgInvite(invite(7001, "一组"));
    QCoreApplication::processEvents();
    ASSERT_EQ(1, inserted.size());
    EXPECT_EQ(0, inserted.at(0).at(1).toInt());
    EXPECT_EQ(kOrgInviteGroupFlags, node(model->index(0, 0))->flags);
    // Later invitations go inside the existing row, so no further top-level row is inserted.
    emit QtOrvanClient::instance()->orgInvite(invite(7002, "二组"));
    emit QtOrvanClient::instance()->orgInvite(invite(7001, "一组"));
    QCoreApplication::processEvents();
    EXPECT_EQ(1, inserted.size());
    ASSERT_EQ(2u, model->inviteGroup().invites.size());
    // The list goes from 7001 to 7002, 7001. The repeated 7001 neither adds an entry nor moves to
    // the front.
    EXPECT_EQ(7002u, model->inviteGroup().invites.front().groupId);
    // Without a validation window each invitation is counted as a reminder.
    ASSERT_EQ(1, reminds->rowCount());
    EXPECT_EQ(2, reminds->index(0).data().value<RemindMsg*>()->count);

    // The first removal leaves 7002, so the row stays. Removing 7002 takes the row away and the
    // reminder with it.
    EXPECT_TRUE(model->removeOrgInvite(7001));
    EXPECT_FALSE(model->removeOrgInvite(7001));
    EXPECT_EQ("新组织邀请", topRows().at(0));
    EXPECT_TRUE(model->removeOrgInvite(7002));
    EXPECT_EQ("千人集团", topRows().at(0));
    EXPECT_EQ(0, reminds->rowCount());

    // With the validation window open, invitations go to its list instead.
    {
        // Lives just for this block, which is how the validation window counts as open here and as
        // closed afterwards.
        OrgInviteModel validation;
        QAbstractItemModelTester validationTester(&validation,
                                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
        emit QtOrvanClient::instance()->orgInvite(stored);
        QCoreApplication::processEvents();
        EXPECT_EQ(1, validation.rowCount());
        EXPECT_EQ(0, reminds->rowCount());
    }
    EXPECT_EQ("新组织邀请", topRows().at(0));
}

TEST_F(OrgModelTest, addedOrganisationLandsAfterThePinnedOnesByPinyin)
{
    // A pinned organisation on top shows that new ones are sorted in below the pinned part, not
    // from the very first row.
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kOthers)), true));
    // Skips the invitation row when there is one, so the positions below count organisations. With
    // it, first is 1 and the first 北方集团 is at row 2.
    const int first = model->inviteGroup().invites.empty() ? 0 : 1;
    EXPECT_EQ("*五百集团", topRows().at(first));
    emitChanged(Orvan::DATA_ADDED, 6000, "北方集团");
    // Same name under another id: both get a row, and the one announced first stays in front.
    emitChanged(Orvan::DATA_ADDED, 6001, "北方集团");
    emitChanged(Orvan::DATA_ADDED, 6002, "中原集团");
    EXPECT_EQ("*五百集团|北方集团|北方集团|千人集团|星河科技有限公司|远山科技|云帆咨询|中原集团",
              topRows().mid(first).join("|").toStdString());
    EXPECT_EQ(6000u, static_cast<OrgGroupNode*>(node(model->index(first + 1, 0)))->groupId);
    EXPECT_EQ(6001u, static_cast<OrgGroupNode*>(node(model->index(first + 2, 0)))->groupId);
    // An organisation announced again while shown keeps one row.
    emitChanged(Orvan::DATA_ADDED, 6002, "中原集团");
    EXPECT_EQ(1, topRows().count("中原集团"));
    // Takes the added organisations out again, since the model is shared with the other tests.
    for (uint32_t id : {6000u, 6001u, 6002u})
        emitChanged(Orvan::DATA_REMOVED, id, "");
    EXPECT_EQ(nullptr, model->findGroupNode(6000));
    EXPECT_FALSE(topRows().contains("北方集团"));
    // Unpinned, 五百集团 (wu) goes back between 千人集团 (qian) and 星河科技有限公司 (xing).
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kOthers)), false));
    EXPECT_EQ("千人集团|五百集团|星河科技有限公司|远山科技|云帆咨询",
              topRows().mid(first).join("|").toStdString());
}

TEST_F(OrgModelTest, restrictedOrganisationShowsAdministratorsAndSelfToMembersOnly)
{
    // The limit is already known from the organisation's own row, before its members are loaded.
    ASSERT_TRUE(group(OrgTestData::kRestricted)->limitedView);
    ASSERT_TRUE(model->loadGroup(OrgTestData::kRestricted));
    EXPECT_EQ("陈静|张伟", childNames(OrgTestData::kRestricted).join("|").toStdString());
    // The department isn't merely left out of the list, it has no node at all.
    EXPECT_EQ(nullptr, model->findGroupNode(OrgTestData::kRestrictedDept));

    ASSERT_TRUE(group(OrgTestData::kRestrictedAdmin)->limitedView);
    ASSERT_TRUE(model->loadGroup(OrgTestData::kRestrictedAdmin));
    // limitedView is set here too, yet the department is listed, ahead of the people.
    EXPECT_EQ("研发部|陈静|张伟", childNames(OrgTestData::kRestrictedAdmin).join("|").toStdString());
    EXPECT_NE(nullptr, model->findGroupNode(OrgTestData::kRestrictedAdminDept));
}

TEST_F(OrgModelTest, groupIsReadOnceAndShowsDepartmentsBeforeMembers)
{
    ASSERT_TRUE(model->loadGroup(OrgTestData::kBig));
    const QStringList first = childNames(OrgTestData::kBig);
    EXPECT_EQ("二人组|九百部|排序组|千人部|张伟", first.join("|").toStdString());
    // Kept to compare addresses: a rebuilt group would have the same names, but other nodes.
    const NodeData* department = group(OrgTestData::kBig)->children.at(0);
    // A second load succeeds without reading again, so pointers to the children stay usable.
    ASSERT_TRUE(model->loadGroup(OrgTestData::kBig));
    EXPECT_EQ(first, childNames(OrgTestData::kBig));
    EXPECT_EQ(department, group(OrgTestData::kBig)->children.at(0));
    EXPECT_TRUE(model->isRootGroup(OrgTestData::kBig));
    EXPECT_FALSE(model->isRootGroup(OrgTestData::kThousand));
}

TEST_F(OrgModelTest, membersGoByLocationThenJoinedInvitedUnregisteredThenPinyin)
{
    ASSERT_TRUE(model->loadGroup(OrgTestData::kBig));
    ASSERT_TRUE(model->loadGroup(OrgTestData::kOrder));
    // By pinyin alone 阿新 (a) and 白杨帆 (bai) would come first. They are last because membership
    // state goes before the name: three joined, then one invited, then one without an account.
    EXPECT_EQ("李娜|王磊|郑刘洋|白杨帆|阿新", childNames(OrgTestData::kOrder).join("|").toStdString());
    const auto& members = group(OrgTestData::kOrder)->members;
    auto it = members.begin();
    EXPECT_TRUE(it->joined());
    // Moves on to the fourth member, 白杨帆, who has a uid but hasn't joined. The one after has uid
    // 0.
    std::advance(it, 3);
    EXPECT_FALSE(it->joined());
    EXPECT_EQ(ContactsFixture::kYangFan, it->uid);
    EXPECT_EQ(0u, std::next(it)->uid);
    // The parent pointer is what leads from a member back to its group, so it must be the node in
    // the tree.
    EXPECT_EQ(group(OrgTestData::kOrder), it->parent);
}

TEST_F(OrgModelTest, pinningMovesWithinTheParentAndUnpinningSortsBack)
{
    ASSERT_TRUE(model->loadGroup(OrgTestData::kBig));
    OrgGroupNode* big = group(OrgTestData::kBig);
    QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
    auto names = [] { return childNames(OrgTestData::kBig).join("|").toStdString(); };
    // The first department is pinned in place.
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kPair)), true));
    EXPECT_EQ(0, moved.size());
    EXPECT_TRUE(group(OrgTestData::kPair)->pinned);
    // Moves from position 3 to the top, above 二人组, which was pinned earlier: the latest pin comes
    // first.
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kThousand)), true));
    EXPECT_EQ(1, moved.size());
    EXPECT_EQ("千人部|二人组|九百部|排序组|张伟", names());
    // Unpinned, 千人部 (qian) goes after every department whose pinyin is not greater.
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kThousand)), false));
    // 二人组 is still pinned and stays first. Among the others 千人部 passes 九百部 (jiu) and 排序组 (pai) and
    // ends up before the member.
    EXPECT_EQ("二人组|九百部|排序组|千人部|张伟", names());
    // The same node was moved rather than made anew, so pointers to it outlive pinning.
    EXPECT_EQ(group(OrgTestData::kThousand), big->children.at(3));
    EXPECT_EQ(2, moved.size());
    // 二人组's successor already sorts after it: only the mark goes.
    ASSERT_TRUE(model->setGroupTopmost(model->indexOfNode(group(OrgTestData::kPair)), false));
    EXPECT_EQ(2, moved.size());
    EXPECT_FALSE(group(OrgTestData::kPair)->pinned);
    // An invalid index is refused instead of pinning anything.
    EXPECT_FALSE(model->setGroupTopmost(QModelIndex(), true));
}

TEST_F(OrgModelTest, changedOrganisationComesBackCollapsedInItsPlace)
{
    // Loaded first, so there are children for the change to drop.
    ASSERT_TRUE(model->loadGroup(OrgTestData::kRestrictedAdmin));
    const QStringList before = topRows();
    emitChanged(Orvan::DATA_CHANGED, OrgTestData::kRestrictedAdmin, "远山科技");
    EXPECT_EQ(before, topRows());
    // Looked up by id again after the change instead of through a pointer from before, because the
    // change discards the loaded part of the tree.
    EXPECT_TRUE(group(OrgTestData::kRestrictedAdmin)->children.isEmpty());
    EXPECT_EQ(nullptr, model->findGroupNode(OrgTestData::kRestrictedAdminDept));
    EXPECT_TRUE(model->loadGroup(OrgTestData::kRestrictedAdmin));
    // Loading reads the group afresh: one department and two people, as in the test of the
    // restricted organisations.
    EXPECT_EQ(3, group(OrgTestData::kRestrictedAdmin)->children.size());
}

// What the row painter draws for the row, in a row of the given size.
std::unique_ptr<ovtest::PaintRecorder> paintRow(const QModelIndex& index,
                                                QStyle::State state = QStyle::State_Enabled,
                                                const QSize& size = QSize(260, 36))
{
    auto recorder = std::make_unique<ovtest::PaintRecorder>(size);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    OrgTreeDelegate delegate;
    {
        // Inner block: the painter has to end before the recorder is handed out and read.
        QPainter painter(recorder.get());
        delegate.paint(&painter, option, index);
    }
    return recorder;
}

TEST_F(OrgModelTest, painterIndentsByDepthAndFillsPinnedGroups)
{
    ASSERT_TRUE(model->loadGroup(ContactsFixture::kRootGroup));
    ASSERT_TRUE(model->loadGroup(1002));
    struct Case {
        uint32_t group;
        // Left edge of the arrow: 6 at the top level plus 12 for each level below, so 6, 18 and
        // 30. The name starts 20 further right, at 26, 38 and 50.
        qreal arrowX;
    };
    for (const Case& c :
         {Case{ContactsFixture::kRootGroup, 6}, Case{1002, 18}, Case{ContactsFixture::kPlatformGroup, 30}}) {
        const auto rec = paintRow(model->indexOfNode(model->findGroupNode(c.group)));
        ASSERT_FALSE(rec->pictures().empty()) << c.group;
        EXPECT_EQ(c.arrowX, rec->pictures().front().target.left()) << c.group;
        ASSERT_FALSE(rec->texts().empty());
        EXPECT_EQ(c.arrowX + 20, rec->texts().front().baseline.x()) << c.group;
    }
    const QModelIndex org = model->indexOfNode(model->findGroupNode(ContactsFixture::kRootGroup));
    // The arrow picture has cells 12 wide. The mouse adds one cell and an open group two, so an
    // open group under the mouse uses the cell at 12 + 24 = 36.
    for (const auto& [state, cell] : {std::pair<QStyle::State, qreal>{QStyle::State_None, 0},
                                      {QStyle::State_MouseOver, 12},
                                      {QStyle::State_Open, 24},
                                      {QStyle::State_Open | QStyle::State_MouseOver, 36}}) {
        const auto rec = paintRow(org, QStyle::State_Enabled | state);
        ASSERT_FALSE(rec->pictures().empty());
        EXPECT_EQ(cell, rec->pictures().front().source.left()) << int(state);
    }
    // Looks for a fill in the colour of pinned rows, whatever else the painter fills.
    auto pinnedFill = [](const ovtest::PaintRecorder& rec) {
        for (const auto& fill : rec.fills())
            if (fill.brush == QColor(0xf6, 0xf6, 0xf6))
                return true;
        return false;
    };
    OrgGroupNode* platform = group(ContactsFixture::kPlatformGroup);
    // Set on the node directly, so the row is painted as pinned without being moved. It is reset
    // below for the other tests.
    platform->pinned = true;
    EXPECT_TRUE(pinnedFill(*paintRow(model->indexOfNode(platform))));
    platform->pinned = false;
    EXPECT_FALSE(pinnedFill(*paintRow(model->indexOfNode(platform))));
    // Needs the invitation row on top. That row is no group and has a lower height, so it must
    // show its label and no pinned fill.
    const auto invitations = paintRow(model->index(0, 0), QStyle::State_Enabled, QSize(260, 30));
    EXPECT_FALSE(pinnedFill(*invitations));
    EXPECT_TRUE(invitations->findText("新组织邀请"));
}

TEST_F(OrgModelTest, painterMarksMembersWhoHaveNotJoined)
{
    ASSERT_TRUE(model->loadGroup(OrgTestData::kBig));
    ASSERT_TRUE(model->loadGroup(OrgTestData::kOrder));
    const auto& members = group(OrgTestData::kOrder)->members;
    auto it = members.begin();
    // The model finds the row from the node's address, so this has to be the member inside the
    // group and not a copy.
    const auto joined = paintRow(model->indexOfNode(&*it));
    EXPECT_TRUE(joined->findText("李娜"));
    // A member who has joined has just the name, with no marker after it.
    EXPECT_EQ(joined->texts().size(), 1u);
    // The third level begins at 30, as for the groups, and a member's name starts 34 further in,
    // at 64.
    EXPECT_EQ(30 + 34, joined->texts().front().baseline.x()); // depth 3
    std::advance(it, 3);
    const auto invited = paintRow(model->indexOfNode(&*it));
    const auto* marker = invited->findText("[未加入]");
    ASSERT_TRUE(marker);
    EXPECT_EQ(QColor(0xec, 0x52, 0x2d), marker->pen);
    // A long name is cut so that the marker still ends inside the row.
    OrgMemberNode& unregistered = const_cast<OrgMemberNode&>(*std::next(it));
    const QString name = unregistered.name;
    // Forty wide characters, far more than fit in a row of 260.
    unregistered.name = QString(40, QChar(0x957f));
    const auto cut = paintRow(model->indexOfNode(&unregistered));
    // Put back before the fatal check below, so a failure can't leave the long name in the shared
    // model.
    unregistered.name = name;
    const auto* late = cut->findText("[未注册]");
    ASSERT_TRUE(late);
    // The marker's right end must lie within the row's width of 260, so the room is taken from the
    // name, which ends in an ellipsis.
    EXPECT_LE(late->baseline.x() + late->width, 260);
    EXPECT_TRUE(cut->texts().front().text.endsWith(QChar(0x2026)));
}

TEST(OrgInviteModelTest, pendingRowRisesAnsweredRowStaysAndClearingAnEmptyListIsQuiet)
{
    OrgInviteModel invites;
    QAbstractItemModelTester tester(&invites, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A new list starts with the invitation that is already pending, before one is added here.
    ASSERT_EQ(1, invites.rowCount());
    EXPECT_EQ(QSize(400, 135), invites.index(0).data(Qt::SizeHintRole).toSize());
    // Role 256 is Qt::UserRole and gives a pointer to the row's invitation; 257, used below, tells
    // whether it has been answered.
    EXPECT_EQ(ContactsFixture::kPlatformGroup, invites.index(0).data(256).value<OrgInviteData*>()->groupId);
    QSignalSpy wanted(&invites, &OrgInviteModel::rowWidgetWanted);
    QSignalSpy moved(&invites, &QAbstractItemModel::rowsMoved);
    OrgInviteData other;
    other.assign(invite(7003, "三组"));
    invites.addInvite(other);
    ASSERT_EQ(1, wanted.size());
    // The request for a row widget carries the index as its second argument. New invitations go on
    // top, so it is row 0.
    EXPECT_EQ(0, wanted.at(0).at(1).toModelIndex().row());
    EXPECT_EQ(7003u, invites.index(0).data(256).value<OrgInviteData*>()->groupId);
    invites.addInvite(other); // already on top
    EXPECT_EQ(0, moved.size());
    // Copied out of the model, since passing it back in moves the very row the pointer refers to.
    OrgInviteData platform = *invites.index(1).data(256).value<OrgInviteData*>();
    invites.addInvite(platform);
    // The waiting row goes from 1 to 0 and no second one is added, so there are still two rows.
    EXPECT_EQ(1, moved.size());
    EXPECT_EQ(ContactsFixture::kPlatformGroup, invites.index(0).data(256).value<OrgInviteData*>()->groupId);
    EXPECT_EQ(2, invites.rowCount());

    // Returns the row it marked. The second call finds no unanswered row for the group and returns
    // -1.
    EXPECT_EQ(0, invites.markHandled(ContactsFixture::kPlatformGroup));
    EXPECT_TRUE(invites.index(0).data(257).toBool());
    EXPECT_EQ(-1, invites.markHandled(ContactsFixture::kPlatformGroup));
    // The answered row isn't reused: the same group gets a new row above it. That makes three,
    // with the new one at 0, the answered one at 1 and 7003 at 2.
    invites.addInvite(platform);
    EXPECT_EQ(3, invites.rowCount());
    EXPECT_FALSE(invites.index(0).data(257).toBool());
    EXPECT_TRUE(invites.index(1).data(257).toBool());
    EXPECT_EQ(QVariant(), invites.index(0).data(Qt::DisplayRole));

    QSignalSpy removed(&invites, &QAbstractItemModel::rowsRemoved);
    invites.clearAll();
    EXPECT_EQ(0, invites.rowCount());
    invites.clearAll();
    // The second clearAll() finds the list empty and must not announce a removal, so one signal
    // remains.
    EXPECT_EQ(1, removed.size());
}

} // namespace

} // namespace org_model_test
