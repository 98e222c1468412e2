// The search result painter: what each kind of row draws in which colour, the
// checked-user set and the check boxes it paints.
#include "client/contacts/PYSearchListDelegate.h"

#include "client/app/User.h"
#include "client/contacts/SearchNodes.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/RowProbe.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace py_search_list_delegate_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;
using ovtest::RowProbe;

// This initialiser runs before the tests start, so the fixture is in place when SetUpTestSuite
// initialises User.
ContactsFixture* const contacts = ContactsFixture::install();

const QSize kRow(280, 36);

// The tests pass flags 50 for a friend, 18 for a member and 98 for a room. The strings are decoded
// as UTF-8, and roomId keeps its default.
SearchItemNode item(int32_t flags, uint32_t uid, const char* name, const char* keyword,
                    const char* mobile = "", const char* memberName = "")
{
    SearchItemNode node;
    node.flags = flags;
    node.uid = uid;
    node.name = QString::fromUtf8(name);
    node.keyword = QString::fromUtf8(keyword);
    node.mobile = QString::fromUtf8(mobile);
    node.memberName = QString::fromUtf8(memberName);
    return node;
}

class PYSearchListDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    // The view is declared before the delegate, so it exists when its address is passed on. The
    // model gets one row, which show() reuses.
    PYSearchListDelegateTest() : delegate(&view) { model.appendRow(new QStandardItem); }

    // The row stores the node's address, not a copy, so the node must outlive the painting. Taking
    // a NodeData& makes the variant hold a NodeData* whatever the derived type. The index is row 0
    // on each call, so a row made current stays current when image() shows the node again.
    QModelIndex show(NodeData& node)
    {
        model.item(0)->setData(QVariant::fromValue(&node), Qt::DisplayRole);
        return model.index(0, 0);
    }
    // The non-empty texts painted, each as "<text><pen colour>", joined by " ".
    std::string texts(NodeData& node)
    {
        PaintRecorder rec(kRow);
        {
            // The inner block destroys the painter, which ends painting on the recorder before its
            // texts are read.
            QPainter painter(&rec);
            QStyleOptionViewItem option;
            option.rect = QRect(QPoint(0, 0), kRow);
            delegate.paint(&painter, option, show(node));
        }
        std::string out;
        for (const PaintRecorder::Text& t : rec.texts()) {
            // QColor::name() gives the pen as #rrggbb, so a red 李 followed by a black 娜 becomes
            // "李#ff0000 娜#000000".
            if (!t.text.isEmpty())
                out += (out.empty() ? "" : " ") + t.text.toStdString() + t.pen.name().toStdString();
        }
        return out;
    }
    QImage image(NodeData& node) { return RowProbe::paint(delegate, show(node), kRow); }
    // The check-box place shows the status picture.
    static bool showsBox(const QImage& row, int pictureId)
    {
        // For the 280 by 36 row, x is 280 - 1 - 30 = 249 and y is (36 - 1 - 14) / 2 = 10 after
        // integer division.
        const QRect place(kRow.width() - 1 - 30, (kRow.height() - 1 - 14) / 2, 14, 14);
        // QImage's comparison is false for differing formats, so the expected picture takes the
        // row's format. The white fill stands for the row's background wherever the picture is
        // transparent.
        QImage expected(row.size(), row.format());
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            // A picture of another size is scaled to the place, and this hint affects the
            // resulting pixels, which are compared exactly.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(place, getStatusPixmap(pictureId));
        }
        return row.copy(place) == expected.copy(place);
    }

    QTreeView view;
    PYSearchListDelegate delegate;
    QStandardItemModel model;
};

struct TextCase {
    const char* what;
    SearchItemNode node;
    const char* texts;
};

class PYSearchTextCases : public PYSearchListDelegateTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PYSearchTextCases, keywordInRedTheRestInTheLinesColour)
{
    // GetParam() is const and texts() takes a non-const reference, hence the copy.
    SearchItemNode node = GetParam().node;
    EXPECT_EQ(GetParam().texts, texts(node)) << GetParam().what;
}

// A keyword is coloured only where it literally occurs: lina finds 李娜 by pinyin but leaves the
// name in one black run. The mobile 13912340010 splits into a red 1391 and a grey 2340010. In a
// room found through a member, the closing quote shares the grey run after the match.
INSTANTIATE_TEST_SUITE_P(
    Rows, PYSearchTextCases,
    ::testing::Values(
        TextCase{"friend, match at the start", item(50, 10002, "李娜", "李"), "李#ff0000 娜#000000"},
        TextCase{"member without mobile, match at the end", item(18, 10002, "李娜", "娜"),
                 "李#000000 娜#ff0000"},
        TextCase{"latin keyword that matched through pinyin", item(50, 10002, "李娜", "lina"), "李娜#000000"},
        TextCase{"invalid regular expression", item(50, 10002, "a[b", "["), "a[b#000000"},
        TextCase{"member with mobile", item(18, 10010, "吴婷", "1391", "13912340010"),
                 "吴婷#000000 手机：#808080 1391#ff0000 2340010#808080"},
        TextCase{"room through a member", item(98, 0, "午餐小分队", "吴", "", "吴婷"),
                 "午餐小分队#000000 包含“#808080 吴#ff0000 婷”#808080"},
        TextCase{"unnamed room through a member", item(98, 0, "", "吴", "", "吴婷"),
                 "未命名的群聊#000000 包含“#808080 吴#ff0000 婷”#808080"},
        TextCase{"room by name", item(98, 0, "午餐小分队", "小分队"), "午餐#000000 小分队#ff0000"}));

TEST_F(PYSearchListDelegateTest, elidedNameHighlightsOnlyWhatSurvives)
{
    const char* name = "市场部与产品部联合项目讨论群二〇二六年度第一季度总结";
    // The keyword is the last two of the name's 26 characters, so eliding the name to fit the row
    // removes the match and no red may appear.
    SearchItemNode lost = item(50, 1, name, "总结");
    const std::string plain = texts(lost);
    EXPECT_EQ(std::string::npos, plain.find("#ff0000")) << plain;
    EXPECT_NE(std::string::npos, plain.find("…#000000")) << plain;
    SearchItemNode kept = item(50, 1, name, "市场");
    const std::string marked = texts(kept);
    EXPECT_EQ(0u, marked.find("市场#ff0000 部与")) << marked;
    EXPECT_NE(std::string::npos, marked.find("…#000000")) << marked;
}

TEST_F(PYSearchListDelegateTest, headerInGreyBoldWithoutBar)
{
    SearchCategoryNode header;
    header.flags = kSearchFriends + 1;
    header.name = QString::fromUtf8("好友");
    EXPECT_EQ("好友#808080", texts(header));
    // image() shows the header at this same index, so it is painted as the current row. A bar
    // would add ink that is not #808080 and fail the check below.
    delegate.setCurrent(show(header));
    const RowProbe probe(image(header));
    EXPECT_TRUE(probe.inkIsGrey(QRect(QPoint(0, 0), kRow), 0x80));
    EXPECT_GE(probe.inkBounds(QRect(QPoint(0, 0), kRow)).left(), 8);
}

TEST_F(PYSearchListDelegateTest, currentRowGetsTheBar)
{
    SearchItemNode node = item(50, 10002, "李娜", "李");
    // The top right corner, x from 270 to 279 and y from 0 to 3, tells whether the bar spans the
    // row.
    const QRect corner(kRow.width() - 10, 0, 10, 4);
    EXPECT_FALSE(RowProbe(image(node)).contains(corner, qRgb(0xdc, 0xed, 0xfe)));
    delegate.setCurrent(show(node));
    EXPECT_TRUE(RowProbe(image(node)).contains(corner, qRgb(0xdc, 0xed, 0xfe)));
}

struct CheckCase {
    const char* what;
    // The uid, the checked state and the kind, applied in this order; the outcome of a second call
    // can depend on the first.
    std::vector<std::tuple<uint32_t, bool, int>> calls;
    bool friendRow;
    bool memberRow;
};

class PYSearchCheckCases : public PYSearchListDelegateTest,
                           public ::testing::WithParamInterface<CheckCase> {};

TEST_P(PYSearchCheckCases, rowsShowTheCheckedKind)
{
    const CheckCase& c = GetParam();
    for (const auto& call : c.calls)
        delegate.setChecked(std::get<0>(call), std::get<1>(call), std::get<2>(call));
    delegate.checkable = true;
    // Both rows carry the same uid, so only their flags and the checked kind can make them differ.
    SearchItemNode friendRow = item(50, 10002, "李娜", "");
    SearchItemNode memberRow = item(18, 10002, "李娜", "");
    EXPECT_EQ(c.friendRow, delegate.showsChecked(friendRow)) << c.what;
    EXPECT_EQ(c.memberRow, delegate.showsChecked(memberRow)) << c.what;
    EXPECT_TRUE(showsBox(image(friendRow), c.friendRow ? 24 : 23)) << c.what;
    EXPECT_TRUE(showsBox(image(memberRow), c.memberRow ? 24 : 23)) << c.what;
}

// Kind 2 checks the friend row, 1 the member row and 0 both. Checking again with 0 after 2 does
// not widen the kind, while unchecking with 1 removes a uid that was checked with 0.
INSTANTIATE_TEST_SUITE_P(
    Calls, PYSearchCheckCases,
    ::testing::Values(CheckCase{"nothing checked", {}, false, false},
                      CheckCase{"friend kind", {{10002, true, 2}}, true, false},
                      CheckCase{"member kind", {{10002, true, 1}}, false, true},
                      CheckCase{"every kind", {{10002, true, 0}}, true, true},
                      CheckCase{"first kind kept", {{10002, true, 2}, {10002, true, 0}}, true, false},
                      CheckCase{
                          "unchecked whatever the kind", {{10002, true, 0}, {10002, false, 1}}, false, false},
                      CheckCase{"uid 0 changes nothing", {{0, true, 0}}, false, false}));

TEST_F(PYSearchListDelegateTest, ownRowsFollowSelfChecked)
{
    delegate.checkable = true;
    // Nothing has been passed to setChecked yet, so the checked box comes from selfChecked, which
    // starts out true.
    SearchItemNode own = item(18, ContactsFixture::kMe, "张伟", "");
    SearchItemNode room = item(98, 0, "午餐小分队", "");
    EXPECT_TRUE(showsBox(image(own), 24));
    EXPECT_TRUE(showsBox(image(room), 23));
    delegate.selfChecked = false;
    EXPECT_TRUE(showsBox(image(own), 23));
    // With selfChecked off, the own uid is looked up like another person's, and kind 1 fits this
    // member row.
    delegate.setChecked(ContactsFixture::kMe, true, 1);
    EXPECT_TRUE(showsBox(image(own), 24));
    delegate.checkable = false;
    EXPECT_FALSE(showsBox(image(own), 24));
    EXPECT_FALSE(showsBox(image(own), 23));
    // Painting the room, whose uid is 0, must not leave an entry for 0 in the checked set.
    EXPECT_EQ(0u, delegate.checked().count(0));
}

} // namespace

} // namespace py_search_list_delegate_test
