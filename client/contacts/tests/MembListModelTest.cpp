// The room member list over the signed-in client's user database: pinyin
// order, membership and the row painter.
#include "client/contacts/MembListModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MembListDelegate.h"
#include "client/framework/Skin.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace memb_list_model_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;
using ovtest::RowProbe;
using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<uint32_t, std::string>>;

// Runs during static initialisation, so the fixture is installed before the suite setup below.
ContactsFixture* const contacts = ContactsFixture::install();

// Lists the names in row order, so that one comparison checks both content and sorting.
Names names(const MembListModel& model)
{
    Names out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.push_back(model.index(i).data().value<RoomMemb*>()->name.toStdString());
    return out;
}

class MembListModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    MembListModel model;
    // Declared after the model, so it is built after it and destroyed before it. In Fatal mode an
    // inconsistent signal or index during any edit aborts the run.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(MembListModelTest, idsTakeTheirNamesFromTheUserDatabaseInPinyinOrder)
{
    // The ids are given out of order; the rows follow the pinyin, where "lina" comes before
    // "liuyang" because n precedes u.
    model.setMemberIds({10003, 10001, 10002, 10004});
    EXPECT_EQ((Names{"李娜", "刘洋", "王磊", "张伟"}), names(model));
    EXPECT_TRUE(model.hasMember(10001));
    EXPECT_EQ("liuyang", model.index(1).data().value<RoomMemb*>()->pinyin.toStdString());
}

TEST_F(MembListModelTest, roomMembersAsTheCoreListsThem)
{
    IMBusinessMngr::NameList members;
    // The room's members come from the server after the sign-in.
    ASSERT_TRUE(ovtest::waitFor([&] {
        // Emptied on each try, so that the size checked is that of this try alone.
        members.clear();
        contacts::im()->GetRoomMemberList(ContactsFixture::groupRoom("xiangmu"), members);
        return members.size() == 6u;
    })) << members.size();
    model.setMembers(members);
    EXPECT_EQ(6, model.rowCount());
    for (const auto& member : members)
        EXPECT_EQ(QString::fromStdString(member.second), model.findMember(member.first)->name);
    // Compares neighbours instead of naming the members; equal pinyin is allowed, hence "less or
    // equal".
    for (int i = 1; i < model.rowCount(); ++i)
        EXPECT_LE(model.index(i - 1).data().value<RoomMemb*>()->pinyin,
                  model.index(i).data().value<RoomMemb*>()->pinyin);
}

TEST_F(MembListModelTest, replacingWithAShorterListForgetsFormerMembers)
{
    model.setMembers(Pairs{{1, "张三"}, {2, "李四"}, {3, "王五"}});
    // The spy starts after the first list is set and so counts only the resets of the replacement.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setMembers(Pairs{{4, "赵六"}});
    EXPECT_GE(reset.size(), 2);
    EXPECT_EQ((Names{"赵六"}), names(model));
    // Lookup by uid has to forget the old members too, not only the rows; an unknown uid gives a
    // null pointer.
    for (uint32_t uid : {1u, 2u, 3u}) {
        EXPECT_FALSE(model.hasMember(uid)) << uid;
        EXPECT_EQ(nullptr, model.findMember(uid));
    }
}

TEST_F(MembListModelTest, equalPinyinKeepsInputOrder)
{
    // 李 and 里 read "li"; 力 too.
    model.setMembers(Pairs{{1, "王"}, {2, "里"}, {3, "李"}, {4, "力"}, {5, "阿"}});
    EXPECT_EQ((Names{"阿", "里", "李", "力", "王"}), names(model));
    // A new member goes behind those with the same pinyin: "li" lands at row 4, after the three
    // listed ones and before 王.
    EXPECT_TRUE(model.addMember(6, "理"));
    EXPECT_EQ((Names{"阿", "里", "李", "力", "理", "王"}), names(model));
}

// One edit with its expected return value and the names expected afterwards in row order. As edit
// is a plain function pointer, its lambdas cannot capture anything.
struct EditCase {
    const char* what;
    bool (*edit)(MembListModel&);
    bool result;
    Names after;
};

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class MembListEditCases : public MembListModelTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MembListEditCases, editsKeepOrderAndMembership)
{
    // Sorted, this start reads 李四, 王五, 张三 (lisi, wangwu, zhangsan); each case changes that order
    // from a fresh model.
    model.setMembers(Pairs{{1, "张三"}, {2, "李四"}, {3, "王五"}});
    EXPECT_EQ(GetParam().result, GetParam().edit(model)) << GetParam().what;
    EXPECT_EQ(GetParam().after, names(model)) << GetParam().what;
}

// Adding a listed uid is refused and leaves its old name. 马六 (maliu) goes between lisi and wangwu.
// A rename leaves the row in place although 阿五 would sort first. Edits of an absent uid return
// false and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Edits, MembListEditCases,
    ::testing::Values(EditCase{"add a listed uid",
                               [](MembListModel& m) { return m.addMember(2, "别名"); },
                               false,
                               {"李四", "王五", "张三"}},
                      EditCase{"add in pinyin place",
                               [](MembListModel& m) { return m.addMember(4, "马六"); },
                               true,
                               {"李四", "马六", "王五", "张三"}},
                      EditCase{"rename keeps the row",
                               [](MembListModel& m) { return m.setMemberName(3, "阿五"); },
                               true,
                               {"李四", "阿五", "张三"}},
                      EditCase{"rename an absent uid",
                               [](MembListModel& m) { return m.setMemberName(9, "阿五"); },
                               false,
                               {"李四", "王五", "张三"}},
                      EditCase{"remove",
                               [](MembListModel& m) { return m.removeMember(2) && !m.hasMember(2); },
                               true,
                               {"王五", "张三"}},
                      EditCase{"remove an absent uid",
                               [](MembListModel& m) { return m.removeMember(9); },
                               false,
                               {"李四", "王五", "张三"}}));

TEST_F(MembListModelTest, renamedMemberSortsAnewOnTheNextReplacement)
{
    model.setMembers(Pairs{{1, "张三"}, {2, "李四"}});
    // The rename alone keeps the row at the end; only the next setMembers sorts by the new pinyin
    // and moves it to the front.
    model.setMemberName(1, "阿三");
    EXPECT_EQ((Names{"李四", "阿三"}), names(model));
    model.setMembers(Pairs{{1, "阿三"}, {2, "李四"}});
    EXPECT_EQ((Names{"阿三", "李四"}), names(model));
    // Roles without a value and invalid indexes both give an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex()).isValid());
}

TEST_F(MembListModelTest, rowsPaintAvatarAndElidedName)
{
    QListView list;
    MembListDelegate delegate(&list);
    // One ordinary name, one empty name and one too long for the row. The capital W sorts before
    // the lower-case "lina", which makes 李娜 row 2.
    model.setMembers(Pairs{{ContactsFixture::kLiNa, "李娜"}, {9, ""}, {10, std::string(60, 'W')}});
    const QSize row(200, 36);
    struct Expect {
        int row;
        QStyle::State state;
        QRgb background;
    };
    // The last case sets both hover and selection and expects a colour of its own, not that of the
    // selected row.
    for (const Expect& e :
         {Expect{2, QStyle::State_Enabled, qRgb(0xf8, 0xf8, 0xf8)},
          Expect{2, QStyle::State_Enabled | QStyle::State_Selected, qRgb(0x9b, 0xd1, 0xfe)},
          Expect{2, QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_Selected,
                 qRgb(0xdc, 0xed, 0xfe)}}) {
        const RowProbe probe(RowProbe::paint(delegate, model.index(e.row), row, e.state));
        // The probe point (198, 1) lies right of the name's limit and clear of the avatar, so it
        // shows the bare background.
        EXPECT_EQ(e.background, probe.image().pixel(row.width() - 2, 1));
    }
    PaintRecorder named(row);
    PaintRecorder empty(row);
    PaintRecorder elided(row);
    // Sorted: "" (9), "WWW..." (10), 李娜.
    for (auto* rec : {&empty, &elided, &named}) {
        QPainter painter(rec);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), row);
        delegate.paint(&painter, option, model.index(rec == &empty ? 0 : rec == &elided ? 1 : 2));
    }
    // Fatal, as the pointer that findText returns is used on the next line.
    ASSERT_TRUE(named.findText("李娜"));
    // The avatar ends at 12 + 26 = 38, so the name keeps at least 7 pixels away from it.
    EXPECT_GE(named.findText("李娜")->baseline.x(), 45);
    ASSERT_EQ(1u, named.pictures().size());
    EXPECT_EQ(QRectF(12, 5, 26, 26), named.pictures()[0].target);
    // An empty name draws no text at all, but the avatar still appears.
    EXPECT_TRUE(empty.texts().empty());
    EXPECT_EQ(1u, empty.pictures().size());
    ASSERT_EQ(1u, elided.texts().size());
    EXPECT_TRUE(elided.texts()[0].text.endsWith(QChar(0x2026)));
    // The shortened name, ellipsis included, has to end by 200 - 19 = 181.
    EXPECT_LE(elided.texts()[0].baseline.x() + elided.texts()[0].width, row.width() - 19);
}

TEST_F(MembListModelTest, screenshotOfARoomsMembers)
{
    IMBusinessMngr::NameList members;
    contacts::im()->GetRoomMemberList(ContactsFixture::groupRoom("wucan"), members);
    model.setMembers(members);
    // The owning window makes the rows 36 pixels high.
    struct Rows36 : MembListDelegate {
        using MembListDelegate::MembListDelegate;
        // Only the height matters to this vertical list, so the width is left at 0.
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
        {
            return QSize(0, 36);
        }
    };
    QListView list;
    // The list is the delegate's parent, yet both are on the stack. Declared later, the delegate
    // is destroyed first and leaves its parent, so the list does not delete it again.
    Rows36 delegate(&list);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    // Without a frame the viewport is the full widget, so a height of 36 per row shows the rows
    // without scrolling.
    list.setFrameShape(QFrame::NoFrame);
    list.resize(200, 36 * model.rowCount());
    // Set after the model, to which the index belongs; the picture then includes a selected row.
    list.setCurrentIndex(model.index(1));
    list.show();
    // Checks only that saving returned something; the pixels are not compared with a reference.
    EXPECT_FALSE(ovtest::saveScreenshot(list.grab().toImage(), "room-members").isEmpty());
}

} // namespace

} // namespace memb_list_model_test
