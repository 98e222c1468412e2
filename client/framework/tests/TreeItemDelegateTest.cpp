// Rows of the pickers' organisation tree painted offscreen: indentation by
// depth, the expand arrow's piece by state, the check icon by selection.
#include "client/framework/TreeItemDelegate.h"
#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"

#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace tree_item_delegate_test {

namespace {

const uint32_t kSelf = 1001;
const int kRowHeight = 32;
const int kRowWidth = 300;

using ovtest::RowProbe;

// A group row carries no uid or avatar, only the role that marks it as a group and its name. The
// caller must append the item to the model, which then owns it.
QStandardItem* group(const QString& name)
{
    auto* item = new QStandardItem;
    item->setData(true, TreeItemDelegate::GroupRole);
    item->setData(name, TreeItemDelegate::NameRole);
    return item;
}

QStandardItem* member(uint32_t uid, const QString& name)
{
    auto* item = new QStandardItem;
    item->setData(false, TreeItemDelegate::GroupRole);
    item->setData(uid, TreeItemDelegate::UidRole);
    item->setData(name, TreeItemDelegate::NameRole);
    // Gives the row a 24 by 24 avatar made for its uid. A case that needs exact pixels overwrites
    // this role afterwards.
    item->setData(QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(uid, QSize(24, 24))),
                  TreeItemDelegate::AvatarRole);
    return item;
}

class TreeItemDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // The fixture owns the user object, so each case gets its own. Its uid has to be kSelf
        // before painting, as the cases with selfAlwaysChecked depend on which row is the user's
        // own.
        user.reset(User::instance(true));
        user->uid = kSelf;
        // 星河科技 > 研发中心 > members
        company = group("星河科技");
        department = group("研发中心");
        company->appendRow(department);
        model.appendRow(company);
    }

    // The item must already be in the model: a loose item has an invalid index, and the depth that
    // sets the indentation comes from its parents.
    QImage paint(const TreeItemDelegate& delegate, QStandardItem* item,
                 QStyle::State state = QStyle::State_Enabled)
    {
        return RowProbe::paint(delegate, item->index(), QSize(kRowWidth, kRowHeight), state);
    }

    std::unique_ptr<User> user;
    QStandardItemModel model;
    // Both pointers are borrowed. The model owns the items once they are appended and deletes them
    // with itself.
    QStandardItem* company = nullptr;
    QStandardItem* department = nullptr;
};

struct ArrowCase {
    const char* name;
    bool topLevel;
    QStyle::State state;
    // Left edge of the expected 12 pixel piece in the arrow picture: 0 closed, 12 closed under the
    // mouse, 24 open, 36 open under the mouse.
    int spriteX;
};

class TreeArrowTest : public TreeItemDelegateTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(TreeArrowTest, groupRowShowsTheArrowOfItsStateIndentedByDepth)
{
    const ArrowCase& c = GetParam();
    TreeItemDelegate delegate(nullptr, false);
    const RowProbe probe(paint(delegate, c.topLevel ? company : department, QStyle::State_Enabled | c.state));
    // Depth times 12, less 6: the company at depth 1 starts at 6, the department at depth 2 at 18.
    const int left = c.topLevel ? 6 : 18;
    const QPixmap& sprite = getStatusPixmap(6);
    // The arrow is centred in the row, (32 - 12) / 2 = 10 pixels from the top.
    EXPECT_TRUE(probe.showsPiece(sprite, QRect(c.spriteX, 0, 12, 12), QPoint(left, (kRowHeight - 12) / 2)));
    // Nothing may be painted in the indentation before the arrow.
    EXPECT_GE(probe.inkBounds(probe.image().rect()).left(), left);
    // The name 20 pixels after the arrow, no check icon on a group row.
    EXPECT_GE(probe.inkBounds(QRect(left + 12, 0, kRowWidth, kRowHeight)).left(), left + 20);
    EXPECT_TRUE(probe.inkBounds(QRect(kRowWidth - 21, 0, 21, kRowHeight)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TreeItemDelegateTest, TreeArrowTest,
                         ::testing::Values(ArrowCase{"closed", true, QStyle::State_None, 0},
                                           ArrowCase{"closedUnderMouse", true, QStyle::State_MouseOver, 12},
                                           ArrowCase{"open", false, QStyle::State_Open, 24},
                                           ArrowCase{"openUnderMouseAtDepthTwo", false,
                                                     QStyle::State_Open | QStyle::State_MouseOver, 36}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeItemDelegateTest, memberRowAtDepthThreeStartsItsAvatarAt33)
{
    TreeItemDelegate delegate(nullptr, false);
    QStandardItem* wang = member(1003, "王磊");
    // A solid square gives ink bounds of exactly 24 by 24, which a picture with pale or
    // transparent edges might not.
    QPixmap avatar(24, 24);
    avatar.fill(QColor("#2888e2"));
    wang->setData(avatar, TreeItemDelegate::AvatarRole);
    // Appending to the department puts the row at depth 3 and gives it a valid index to paint.
    department->appendRow(wang);
    const RowProbe probe(paint(delegate, wang));
    // Depth 3: 3 * 12 - 6 = 30; the avatar 3 further in, the name 34 further.
    EXPECT_EQ(QRect(33, (kRowHeight - 24) / 2, 24, 24), probe.inkBounds(QRect(0, 0, 60, kRowHeight)));
    // The search starts at 60, past the avatar's end at 33 + 24 = 57, and stops 34 pixels before
    // the row's end to leave out the check icon. The name may begin at 30 + 34 = 64 at the
    // earliest.
    EXPECT_GE(probe.inkBounds(QRect(60, 0, kRowWidth - 60 - 34, kRowHeight), 0x60).left(), 64);
}

struct MemberCheckCase {
    const char* name;
    bool selfAlwaysChecked;
    uint32_t uid;
    std::vector<uint32_t> selected;
    bool checked;
};

class TreeCheckTest : public TreeItemDelegateTest, public ::testing::WithParamInterface<MemberCheckCase> {};

TEST_P(TreeCheckTest, memberRowCheckIconFollowsTheSelection)
{
    const MemberCheckCase& c = GetParam();
    TreeItemDelegate delegate(nullptr, c.selfAlwaysChecked);
    // The selection lives in the delegate and is keyed by uid, so it can be set before the row for
    // that uid exists.
    for (uint32_t uid : c.selected)
        delegate.setUidSelected(uid, true);
    QStandardItem* row = member(c.uid, "李娜");
    department->appendRow(row);
    // Picture 24 is the checked icon and 23 the unchecked one. A member row shows one or the
    // other, never an empty place, as long as showCheckBox is left alone.
    EXPECT_TRUE(RowProbe(paint(delegate, row)).showsRowIcon(getStatusPixmap(c.checked ? 24 : 23)));
}

// The forced check applies to the user's own uid alone: with the flag on, 1002 stays unchecked,
// and with it off, kSelf needs selecting like the others.
INSTANTIATE_TEST_SUITE_P(TreeItemDelegateTest, TreeCheckTest,
                         ::testing::Values(MemberCheckCase{"selected", false, 1002, {1002}, true},
                                           MemberCheckCase{"notSelected", false, 1002, {1003}, false},
                                           MemberCheckCase{"ownNotForced", false, kSelf, {}, false},
                                           MemberCheckCase{"ownForced", true, kSelf, {}, true},
                                           MemberCheckCase{"otherWithOwnForced", true, 1002, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeItemDelegateTest, withoutCheckBoxTheNameReachesTheRowEnd)
{
    TreeItemDelegate delegate(nullptr, false);
    delegate.showCheckBox = false;
    // Ten repeats make the name far wider than the row, so where its ink ends shows how much room
    // the delegate gave it.
    QStandardItem* row = member(1002, QString("前端组张伟").repeated(10));
    department->appendRow(row);
    const RowProbe probe(paint(delegate, row));
    // Past 300 - 1 - 34 = 265 the name is using the strip that the check icon would otherwise keep
    // free.
    EXPECT_GT(probe.inkBounds(probe.image().rect(), 0x60).right(), kRowWidth - 1 - 34);
    EXPECT_FALSE(probe.showsRowIcon(getStatusPixmap(23)));
}

// An organisation tree as a picker shows it, saved for review.
TEST_F(TreeItemDelegateTest, pickerTreeForReview)
{
    // Two members end up checked by different routes: kSelf through the constructor's flag and
    // 1003 through the selection.
    TreeItemDelegate delegate(nullptr, true);
    delegate.setUidSelected(1003, true);
    department->appendRow(member(kSelf, "张伟"));
    department->appendRow(member(1002, "李娜"));
    department->appendRow(member(1003, "王磊"));
    company->appendRow(group("市场部"));
    model.appendRow(group("午餐小分队"));
    QTreeView view;
    view.setHeaderHidden(true);
    // The delegate indents by depth and paints its own arrow, so the view's indentation and branch
    // signs are turned off; otherwise both would add up.
    view.setIndentation(0);
    view.setRootIsDecorated(false);
    // The view does not take ownership. The delegate is declared before the view and the model
    // belongs to the fixture, so both outlive it.
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    // The view measures its first row and uses that height for the others, so the company's size
    // hint matters for the whole tree.
    view.setUniformRowHeights(true);
    for (QStandardItem* item : {company, department})
        item->setSizeHint(QSize(0, kRowHeight));
    // Expanding needs the model to be set already, since the view only accepts indexes of its own
    // model. Both levels must be open for the member rows to appear.
    view.expand(company->index());
    view.expand(department->index());
    view.resize(280, 8 * 28);
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "tree-item-delegate").isEmpty());
    EXPECT_FALSE(RowProbe(shot).inkBounds(shot.rect()).isEmpty());
}

} // namespace

} // namespace tree_item_delegate_test
