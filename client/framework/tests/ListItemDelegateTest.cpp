// Rows of the pickers' list painted offscreen into pictures: what is drawn
// where, by the rules of the row (not by pixel counts of a font).
#include "client/framework/ListItemDelegate.h"
#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

namespace list_item_delegate_test {

namespace {

const uint32_t kSelf = 1001;
const int kRowHeight = 36;
const int kRowWidth = 320;

using ovtest::RowProbe;

// A list model that records the roles the painter asks for.
class RecordingModel : public QStandardItemModel {
public:
    // Painting reads its data through the model index and so ends up here, which lets a test tell
    // whether a role was looked at. The set is mutable because data() is const.
    QVariant data(const QModelIndex& index, int role) const override
    {
        asked.insert(role);
        return QStandardItemModel::data(index, role);
    }
    mutable std::set<int> asked;
};

// Builds a row with the data the delegate paints from; a uid of 0 together with a roomId stands
// for a room. The item has no owner until it is appended to a model.
QStandardItem* row(uint32_t uid, const QString& name, int cardKind = 0, const QString& roomId = QString())
{
    auto* item = new QStandardItem;
    item->setData(uid, ListItemDelegate::UidRole);
    item->setData(roomId, ListItemDelegate::RoomIdRole);
    item->setData(name, ListItemDelegate::NameRole);
    item->setData(QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(uid, QSize(26, 26))),
                  ListItemDelegate::AvatarRole);
    item->setData(cardKind, ListItemDelegate::CardKindRole);
    return item;
}

class ListItemDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // The fixture takes ownership of the User, so it is deleted after each test and the next
        // SetUp asks for one again. Its uid decides which row counts as the own one.
        user.reset(User::instance(true));
        user->uid = kSelf;
    }

    QImage paintRow(const ListItemDelegate& delegate, QStandardItem* item)
    {
        // The model takes ownership, and the item has a valid index only from here on. Pass an
        // item once; to paint it again, call RowProbe::paint with its index.
        model.appendRow(item);
        return RowProbe::paint(delegate, item->index(), QSize(kRowWidth, kRowHeight));
    }

    std::unique_ptr<User> user;
    RecordingModel model;
};

// The status pictures compared in these tests are 24 for checked, 23 for unchecked, 32 for the
// remove button and 33 for that button on the hovered row.
TEST_F(ListItemDelegateTest, ownRowWithSelfAlwaysCheckedShowsTheCheckedIconAndNoRemoveButton)
{
    ListItemDelegate delegate(nullptr, true);
    delegate.showRemoveButton = true;
    QStandardItem* own = row(kSelf, "张伟");
    QStandardItem* other = row(1002, "李娜");
    // The checked icon alone: no remove button drawn over it.
    EXPECT_TRUE(RowProbe(paintRow(delegate, own)).showsRowIcon(getStatusPixmap(24)));
    delegate.showCheckBox = false;
    // With check boxes off, the forced own row must leave the icon's place blank, although remove
    // buttons are on. The last 21 pixels, x = 299 to 319, are searched for ink.
    const QRect iconPlace(kRowWidth - 21, 0, 21, kRowHeight);
    const RowProbe ownAlone(RowProbe::paint(delegate, own->index(), QSize(kRowWidth, kRowHeight)));
    EXPECT_TRUE(ownAlone.inkBounds(iconPlace).isEmpty());
    EXPECT_TRUE(RowProbe(paintRow(delegate, other)).showsRowIcon(getStatusPixmap(32)));
}

// A picked list lists a scope's people with an unchecked state: the row
// shows no check box of the style's beside its avatar.
TEST_F(ListItemDelegateTest, aRowWithACheckStateDrawsAsOneWithout)
{
    ListItemDelegate delegate(nullptr, true);
    delegate.showCheckBox = false;
    // Both rows have the same uid and name and differ in the check state alone, so the two
    // pictures must match pixel for pixel.
    const QImage plain = paintRow(delegate, row(1003, "王磊"));
    QStandardItem* checked = row(1003, "王磊");
    checked->setData(Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(plain, paintRow(delegate, checked));
}

TEST_F(ListItemDelegateTest, removeButtonFollowsTheHoveredRow)
{
    ListItemDelegate delegate(nullptr, false);
    delegate.showCheckBox = false;
    delegate.showRemoveButton = true;
    QStandardItem* first = row(1002, "李娜");
    QStandardItem* second = row(1003, "王磊");
    EXPECT_TRUE(RowProbe(paintRow(delegate, first)).showsRowIcon(getStatusPixmap(32)));
    // This is set after the first paint because the item has no valid index until it is in the
    // model. The delegate goes by this index, not by a real mouse position: the same row now shows
    // 33 while the other keeps 32.
    delegate.hoverIndex = first->index();
    EXPECT_TRUE(RowProbe(RowProbe::paint(delegate, first->index(), QSize(kRowWidth, kRowHeight)))
                    .showsRowIcon(getStatusPixmap(33)));
    EXPECT_TRUE(RowProbe(paintRow(delegate, second)).showsRowIcon(getStatusPixmap(32)));
}

struct CheckCase {
    const char* name;
    bool selfAlwaysChecked;
    uint32_t uid;
    const char* roomId;
    std::vector<uint32_t> selectedUids;
    std::vector<std::string> selectedRooms;
    bool checked;
    bool roomIdRead;
};

class ListItemCheckTest : public ListItemDelegateTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ListItemCheckTest, checkIconFollowsTheSelectionSets)
{
    const CheckCase& c = GetParam();
    ListItemDelegate delegate(nullptr, c.selfAlwaysChecked);
    for (uint32_t uid : c.selectedUids)
        delegate.setUidSelected(uid, true);
    for (const std::string& room : c.selectedRooms)
        delegate.setRoomSelected(room, true);
    const RowProbe probe(paintRow(delegate, row(c.uid, "项目讨论组", 0, QString::fromUtf8(c.roomId))));
    EXPECT_TRUE(probe.showsRowIcon(getStatusPixmap(c.checked ? 24 : 23)));
    // Each test starts with a new model, so the set holds no roles from an earlier case.
    EXPECT_EQ(c.roomIdRead, model.asked.count(ListItemDelegate::RoomIdRole) > 0);
}

// A row with a uid is judged by the uid set, and its room id is not read. With uid 0 the room set
// decides, but an empty room id stays unchecked even when "" was selected. When self is always
// checked, rooms are not consulted: uid 0 with "room-1" selected stays unchecked, yet it is
// checked once 0 is in the uid set.
INSTANTIATE_TEST_SUITE_P(
    ListItemDelegateTest, ListItemCheckTest,
    ::testing::Values(CheckCase{"selectedUser", false, 1002, "", {1002}, {}, true, false},
                      CheckCase{"unselectedUser", false, 1002, "", {1003}, {}, false, false},
                      CheckCase{"ownRowNotForced", false, kSelf, "", {}, {}, false, false},
                      CheckCase{"ownRowForced", true, kSelf, "", {}, {}, true, false},
                      CheckCase{"selectedRoom", false, 0, "room-1", {}, {"room-1"}, true, true},
                      CheckCase{"otherRoom", false, 0, "room-1", {}, {"room-2"}, false, true},
                      CheckCase{"emptyRoomNeverChecked", false, 0, "", {}, {""}, false, true},
                      CheckCase{
                          "roomWithSelfForcedIgnoresRooms", true, 0, "room-1", {}, {"room-1"}, false, false},
                      CheckCase{"zeroSelectedWithSelfForced", true, 0, "room-1", {0}, {}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListItemDelegateTest, deselectingRemovesOnlyThatId)
{
    ListItemDelegate delegate(nullptr, false);
    delegate.setUidSelected(7, true);
    delegate.setUidSelected(8, true);
    delegate.setUidSelected(7, false);
    // Deselecting an id that was not selected must change nothing.
    delegate.setUidSelected(9, false);
    EXPECT_EQ(std::set<uint32_t>{8}, delegate.selectedUids);
    delegate.setRoomSelected("a", true);
    delegate.setRoomSelected("a", false);
    EXPECT_TRUE(delegate.selectedRooms.empty());
}

TEST_F(ListItemDelegateTest, cardLabelOfAnEmptyNameStarts44PixelsIn)
{
    ListItemDelegate delegate(nullptr, false);
    delegate.showCheckBox = false;
    QStandardItem* item = row(1002, "", 1);
    // With no avatar, name or check box, the label is what leaves ink, so the ink bounds of the
    // whole row are the label's.
    item->setData(QPixmap(), ListItemDelegate::AvatarRole);
    const RowProbe probe(paintRow(delegate, item));
    const QRect label = probe.inkBounds(QRect(0, 0, kRowWidth, kRowHeight));
    ASSERT_FALSE(label.isEmpty());
    // The range leaves up to 3 pixels for the blank before the first glyph, which depends on the
    // font.
    EXPECT_GE(label.left(), 44);
    EXPECT_LE(label.left(), 47);
    EXPECT_TRUE(probe.inkIsGrey(label, 0x99));
}

TEST_F(ListItemDelegateTest, longNameIsElidedShortOfTheIconAndFurtherWithACardLabel)
{
    ListItemDelegate delegate(nullptr, false);
    const QString longName = QString("星河科技有限公司研发中心前端组张伟").repeated(2);
    const QRect nameBand(42, 0, kRowWidth - 42, kRowHeight);
    // The name's own (black) ink: 34 pixels free on the right, 104 with a label.
    const RowProbe plain(paintRow(delegate, row(1002, longName, 0)));
    // The right 34 pixels are cut off so that the icon is not taken for part of the name. The
    // threshold 0x60 picks out dark ink and passes over the 0x99 grey of a card label.
    const QRect plainName = plain.inkBounds(nameBand.adjusted(0, 0, -34, 0), 0x60);
    EXPECT_GE(plainName.left(), 42);
    EXPECT_LE(plainName.right(), kRowWidth - 1 - 34);
    // Ink beyond x = 215 shows that a name without a label uses the room that a label would take.
    EXPECT_GT(plainName.right(), kRowWidth - 1 - 104);
    const RowProbe carded(paintRow(delegate, row(1002, longName, 2)));
    EXPECT_LE(carded.inkBounds(nameBand, 0x60).right(), kRowWidth - 1 - 104);
    // The grey label after it ends before the icon's room.
    const QRect label = carded.inkBounds(QRect(kRowWidth - 104, 0, 70, kRowHeight));
    // The strip searched is 70 pixels wide, x = 216 to 285, and ends where the icon's 34 pixels
    // begin.
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(carded.inkIsGrey(label, 0x99));
}

// Rows as a picker shows them, saved for review.
TEST_F(ListItemDelegateTest, pickerListForReview)
{
    ListItemDelegate delegate(nullptr, true);
    delegate.setUidSelected(1003, true);
    model.appendRow(row(kSelf, "张伟"));
    model.appendRow(row(1002, "李娜"));
    model.appendRow(row(1003, "王磊", 2));
    model.appendRow(row(1004, "刘洋", 1));
    model.appendRow(row(1005, "欧阳文华（星河科技有限公司研发中心）"));
    // The view owns neither the delegate nor the model; both are created earlier and so outlive
    // it.
    QListView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(280, 5 * kRowHeight + 2);
    for (int i = 0; i < model.rowCount(); ++i)
        model.item(i)->setSizeHint(QSize(0, kRowHeight));
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(ovtest::saveScreenshot(shot, "list-item-delegate").isEmpty());
    // Checked icons on the own row and the selected one only.
    for (int i = 0; i < model.rowCount(); ++i) {
        // visualRect() is relative to the viewport, while the picture shows the whole view with
        // its frame, so the rectangle is shifted by the viewport's position.
        const QRect rect = view.visualRect(model.index(i, 0)).translated(view.viewport()->pos());
        const RowProbe probe(shot.copy(rect));
        EXPECT_TRUE(probe.showsRowIcon(getStatusPixmap(i == 0 || i == 2 ? 24 : 23))) << i;
    }
}

} // namespace

} // namespace list_item_delegate_test
