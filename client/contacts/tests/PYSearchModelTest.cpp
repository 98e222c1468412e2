// The search model on the signed-in client's own friends, organisation and
// rooms, and on a recorded source for what the development stack cannot hold
// (one person in two organisations).
#include "client/contacts/PYSearchModel.h"

#include "client/app/User.h"
#include "client/contacts/ContactSearchSource.h"
#include "client/contacts/tests/SearchTestData.h"

#include <QSignalSpy>
#include <QSize>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace py_search_model_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::rowText;
using Rows = std::vector<std::string>;

// Installed during static initialisation, ahead of the User set-up and the search data that the
// suites below prepare.
ContactsFixture* const contacts = ContactsFixture::install();

// Every row, headers with their results below, in display order.
Rows rows(const PYSearchModel& model)
{
    // Two levels are enough, as results have no rows of their own here. A header reads like
    // "4097:好友", and a room found through a member like "98:午餐小分队/李娜".
    Rows out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex header = model.index(i, 0);
        out.push_back(rowText(header));
        for (int j = 0; j < model.rowCount(header); ++j)
            out.push_back(rowText(model.index(j, 0, header)));
    }
    return out;
}

class PYSearchModelTest : public ::testing::Test {
protected:
    // Runs once for each suite built on this class, PYSearchCases included, so these calls must
    // bear being repeated in one process.
    static void SetUpTestSuite()
    {
        User::instance(true)->init();
        ovtest::prepareSearchData();
    }
    PYSearchModel model;
    // Declared after the model it watches, so it is destroyed first. It checks the model's
    // structure as its signals arrive, and Fatal ends the process at the first broken rule instead
    // of recording a test failure.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// The expected rows are empty when the search finds nothing, since a category without results gets
// no header either.
struct SearchCase {
    const char* keyword;
    int mask;
    Rows rows;
};

class PYSearchCases : public PYSearchModelTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PYSearchCases, headersOnlyForFoundCategoriesInFixedOrder)
{
    const SearchCase& c = GetParam();
    model.search(QString::fromUtf8(c.keyword), c.mask);
    EXPECT_EQ(c.rows, rows(model));
    // Every row is 36 pixels high, headers included.
    for (int i = 0; i < model.rowCount(); ++i) {
        // The width of 0 in the hint is part of the expectation; only the height of 36 carries a
        // size.
        const QModelIndex header = model.index(i, 0);
        EXPECT_EQ(QSize(0, 36), header.data(Qt::SizeHintRole).toSize());
        for (int j = 0; j < model.rowCount(header); ++j)
            EXPECT_EQ(QSize(0, 36), model.index(j, 0, header).data(Qt::SizeHintRole).toSize());
    }
}

// Header flags are the category's value plus 1. Rooms through members appear only when members are
// searched too: 吴婷 with kSearchGroupChats alone lists just the room named after her, while
// kSearchAll lists that room twice. Adding kSearchOrgs to kSearchFriends brings no rows for 李娜
// beyond her friend row.
INSTANTIATE_TEST_SUITE_P(
    Keywords, PYSearchCases,
    ::testing::Values(SearchCase{"李娜",
                                 kSearchAll,
                                 {"4097:好友", "50:李娜", "8193:组织联系人", "18:李娜", "32769:群聊",
                                  "98:午餐小分队/李娜", "98:项目讨论组/李娜"}},
                      // The club room once through its member, then again by its name.
                      SearchCase{"吴婷",
                                 kSearchAll,
                                 {"8193:组织联系人", "18:吴婷", "32769:群聊", "98:午餐小分队/吴婷",
                                  "98:吴婷的读书会/吴婷", "98:吴婷的读书会"}},
                      SearchCase{"吴婷", kSearchGroupChats, {"32769:群聊", "98:吴婷的读书会"}},
                      SearchCase{"吴婷", kSearchFriends, {}},
                      SearchCase{"午餐", kSearchAll, {"32769:群聊", "98:午餐小分队"}},
                      SearchCase{"李娜", kSearchFriends | kSearchOrgs, {"4097:好友", "50:李娜"}},
                      SearchCase{"zzz", kSearchAll, {}}));

TEST_F(PYSearchModelTest, resultsCarryTheirFieldsAndTheKeyword)
{
    model.search(QString::fromUtf8("吴婷"), kSearchAll);
    const QModelIndex members = model.index(0, 0);
    // The data role yields a NodeData*, and the downcast holds because rows below a header are
    // SearchItemNode objects. Casting a header this way would be wrong, as it is a category node.
    const auto* member =
        static_cast<const SearchItemNode*>(model.index(0, 0, members).data().value<NodeData*>());
    EXPECT_EQ(10010u, member->uid);
    EXPECT_EQ("13912340010", member->mobile.toStdString());
    EXPECT_EQ("吴婷", member->keyword.toStdString());
    EXPECT_TRUE(member->roomId.empty());
    const auto* room =
        static_cast<const SearchItemNode*>(model.index(0, 0, model.index(1, 0)).data().value<NodeData*>());
    // The first room was found through 吴婷, yet its uid is 0: a room row is identified by roomId,
    // and a member row by uid with an empty roomId.
    EXPECT_EQ(ContactsFixture::groupRoom("wucan"), room->roomId);
    EXPECT_EQ(0u, room->uid);
    EXPECT_EQ(members, model.parent(model.index(0, 0, members)));
    EXPECT_FALSE(model.parent(members).isValid());
}

TEST_F(PYSearchModelTest, clearLeavesNoHeaders)
{
    model.search(QString::fromUtf8("李娜"), kSearchAll);
    // Asserts that all three headers are there, so that clear() has something to remove.
    ASSERT_EQ(3, model.rowCount());
    model.clear();
    EXPECT_EQ(0, model.rowCount());
    EXPECT_TRUE(model.category(kSearchFriends).entries.empty());
}

// Rows of one category, by its header's flags, in display order.
Rows categoryRows(const PYSearchModel& model, int headerFlags)
{
    // Stays empty when the category has no header, which is how a category without results looks
    // to the callers.
    Rows out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex header = model.index(i, 0);
        if (header.data().value<NodeData*>()->flags != headerFlags)
            continue;
        for (int j = 0; j < model.rowCount(header); ++j)
            out.push_back(rowText(model.index(j, 0, header)));
    }
    return out;
}

// Keys typed, taken back and typed again, as in the search box: a list cut to
// a few rows per category holds the first friends and members of the whole
// list, and a cut list that is shown more of holds what a fresh search with
// that many rows holds.
TEST_F(PYSearchModelTest, aCutListIsTheStartOfTheWholeListWhateverWasTypedBefore)
{
    // Three models run side by side: model is cut and then extended, whole has no limit, and fresh
    // is searched anew for each limit that model reaches.
    PYSearchModel whole;
    QAbstractItemModelTester wholeTester{&whole, QAbstractItemModelTester::FailureReportingMode::Fatal};
    PYSearchModel fresh;
    QAbstractItemModelTester freshTester{&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal};
    model.setLimit(1);
    // The order matters: keywords are lengthened, shortened, repeated and replaced, so results
    // kept from an earlier keyword would show up as wrong rows.
    for (const char* typed : {"l",  "li", "lin", "li",  "l",    "w",  "wa",   "wan", "wang", "wa", "z",
                              "zh", "1",  "13",  "139", "1391", "李", "李娜", "吴",  "qqq",  "q",  "w"}) {
        const QString keyword = QString::fromUtf8(typed);
        // The showMore() loop below leaves the limit raised, so it is set back before each
        // keyword.
        model.setLimit(1);
        model.search(keyword, kSearchAll);
        whole.search(keyword, kSearchAll);
        // Rooms are left out because a cut room list need not be the start of the whole one: rooms
        // of members share the members' limit, and rooms by name can then move up.
        for (const int header : {kSearchFriends + 1, kSearchMembers + 1}) {
            const Rows all = categoryRows(whole, header);
            const Rows cut = categoryRows(model, header);
            // With limit 1 the expected part is the first row, or nothing if the whole list is
            // empty. The more flag is set exactly when a second row exists.
            EXPECT_EQ(Rows(all.begin(), all.begin() + std::min<size_t>(1, all.size())), cut) << typed;
            EXPECT_EQ(all.size() > 1, model.category(SearchCategory(header - 1)).more) << typed;
        }
        // The first pass raises model from 1 to 2 rows per category and compares it with a fresh
        // search at limit 2. The loop ends when nothing is cut, at which point the list must equal
        // the whole one.
        for (int limit = 1; model.cut(); ++limit) {
            model.showMore(1);
            fresh.setLimit(limit + 1);
            fresh.search(keyword, kSearchAll);
            ASSERT_EQ(rows(fresh), rows(model)) << typed << " limit " << limit + 1;
        }
        EXPECT_EQ(rows(whole), rows(model)) << typed;
    }
}

// A source that answers from tables: the core's searches as they answer for a
// person who belongs to two organisations.
class TableSource : public ContactSearchSource {
public:
    // The tables are returned whatever the keyword, so the tests can search for "x" and still get
    // rows whose names do not contain it.
    std::vector<Orvan::FriendInfo> friendList;
    std::vector<Orvan::MemberNameUid> memberList;
    std::map<uint32_t, std::vector<Orvan::RoomInfo>> rooms;
    std::vector<Orvan::RoomInfo> named;
    // The uids in the order their rooms were asked for, which shows both repeated queries and
    // sorting.
    std::vector<uint32_t> roomQueries;
    // The size limit passed with each member search, in call order.
    std::vector<size_t> mostAsked;

    std::vector<Orvan::FriendInfo> friends(const std::string&) override { return friendList; }
    std::vector<Orvan::MemberNameUid> members(const std::string&, size_t most) override
    {
        mostAsked.push_back(most);
        // Taking the smaller of the two keeps the end iterator inside the list, also when most is
        // SIZE_MAX for an unlimited search.
        return {memberList.begin(), memberList.begin() + std::min(most, memberList.size())};
    }
    std::vector<Orvan::RoomInfo> roomsOfUser(uint32_t uid) override
    {
        roomQueries.push_back(uid);
        // A uid without a table entry gets an empty one here and so has no rooms.
        return rooms[uid];
    }
    std::vector<Orvan::RoomInfo> roomsByName(const std::string&) override { return named; }
};

// The name may be empty; the row then shows userName, as with uid 20001, listed as 陈晨.
Orvan::MemberNameUid member(uint64_t id, uint32_t uid, const char* name, const char* userName)
{
    Orvan::MemberNameUid m;
    m.id = id;
    m.uid = uid;
    m.name = name;
    m.user_name = userName;
    return m;
}

Orvan::RoomInfo room(const char* id, const char* name)
{
    Orvan::RoomInfo r;
    r.id = id;
    r.name = name;
    return r;
}

class PYSearchTableTest : public ::testing::Test {
protected:
    PYSearchTableTest()
    {
        // Entries 1 and 3 are one person, uid 20002, with a different name in each. Room a@c
        // belongs to both persons, and b@c is found through a member as well as by name.
        source.memberList = {member(1, 20002, "王芳", "王芳"), member(2, 20001, "", "陈晨"),
                             member(3, 20002, "王芳（兼）", "王芳")};
        source.rooms[20001] = {room("a@c", "周会")};
        source.rooms[20002] = {room("b@c", "设计评审"), room("a@c", "周会")};
        source.named = {room("b@c", "设计评审")};
    }
    TableSource source;
    // The model keeps using the source it is given, so the source is declared first and outlives
    // it. Tables changed in a test before search() are seen by that search.
    PYSearchModel model{nullptr, &source};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PYSearchTableTest, personInTwoOrganisationsGivesTwoMemberRowsAndHisRoomsOnce)
{
    model.search(QString::fromUtf8("王"), kSearchAll);
    EXPECT_EQ((Rows{"8193:组织联系人", "18:王芳", "18:陈晨", "18:王芳（兼）", "32769:群聊", "98:周会/陈晨",
                    "98:设计评审/王芳", "98:周会/王芳", "98:设计评审"}),
              rows(model));
    // The members come as 20002, 20001, 20002, but rooms are asked for once per uid in ascending
    // order. That is why 陈晨's room precedes the two of 王芳.
    EXPECT_EQ((std::vector<uint32_t>{20001, 20002}), source.roomQueries);
}

TEST_F(PYSearchTableTest, limitCutsEachCategoryAndMarksMore)
{
    source.friendList = {Orvan::FriendInfo{30001, "甲", "", "", 0},
                         Orvan::FriendInfo{30002, "乙", "", "", 0}};
    // Two friends fit exactly and are not marked as cut, while the three members are. The two
    // listed members use up the limit that their rooms share, so the only room listed is the one
    // found by name.
    model.setLimit(2);
    model.search("x", kSearchAll);
    // One more than the limit tells that the category is cut.
    EXPECT_EQ(3u, source.mostAsked.back());
    EXPECT_EQ(2u, model.category(kSearchFriends).entries.size());
    EXPECT_FALSE(model.category(kSearchFriends).more);
    EXPECT_EQ(2u, model.category(kSearchMembers).entries.size());
    EXPECT_TRUE(model.category(kSearchMembers).more);
    // Rooms of members count on from the members; rooms by name start afresh.
    EXPECT_EQ((Rows{"4097:好友", "50:甲", "50:乙", "8193:组织联系人", "18:王芳", "18:陈晨", "32769:群聊",
                    "98:设计评审"}),
              rows(model));
    EXPECT_TRUE(model.category(kSearchGroupChats).more);

    // A negative limit means no limit, and the source is then asked for SIZE_MAX members.
    model.setLimit(-1);
    model.search("x", kSearchAll);
    EXPECT_EQ(SIZE_MAX, source.mostAsked.back());
    EXPECT_EQ(3u, model.category(kSearchMembers).entries.size());
    EXPECT_FALSE(model.category(kSearchMembers).more);
    EXPECT_FALSE(model.category(kSearchGroupChats).more);
}

struct MoreCase {
    int limit;
    int page;
};

class PYSearchMoreCases : public PYSearchTableTest, public ::testing::WithParamInterface<MoreCase> {};

// Showing more of a cut list inserts rows below those listed, which stay the
// same rows, and replaces only those that change (rooms of members come
// before rooms by name); the list is what a search with that limit lists.
TEST_P(PYSearchMoreCases, showMoreListsWhatASearchWithTheBiggerLimitLists)
{
    source.friendList = {Orvan::FriendInfo{30001, "甲", "", "", 0}, Orvan::FriendInfo{30002, "乙", "", "", 0},
                         Orvan::FriendInfo{30003, "丙", "", "", 0}};
    source.memberList.push_back(member(4, 20004, "赵云", "赵云"));
    source.memberList.push_back(member(5, 20005, "钱多", "钱多"));
    source.rooms[20005] = {room("c@c", "晨跑")};
    source.named.push_back(room("d@c", "读书"));
    // Copied once the tables are complete, so both models get the same answers while each source
    // records its own queries.
    TableSource freshSource = source;
    PYSearchModel fresh{nullptr, &freshSource};
    // Only the first search may reset the model. A reset in showMore() would drop the view's
    // selection and scroll position, and it would raise the count checked after the loop.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const int page = GetParam().page;
    model.setLimit(GetParam().limit);
    model.search("x", kSearchAll);
    ASSERT_TRUE(model.cut());
    // The variable follows the limit that model reaches: with limit 1 and page 3 it is 4, then 7,
    // and so on until nothing is cut.
    for (int limit = GetParam().limit + page; model.cut(); limit += page) {
        const QModelIndex members = model.index(1, 0);
        // Node addresses are kept, not texts, so a row rebuilt with equal contents would still
        // fail. Row 1 is the members' header because the friends, never empty here, come first.
        std::vector<const NodeData*> listed;
        for (int j = 0; j < model.rowCount(members); ++j)
            listed.push_back(model.index(j, 0, members).data().value<NodeData*>());
        model.showMore(page);
        fresh.setLimit(limit);
        fresh.search("x", kSearchAll);
        ASSERT_EQ(rows(fresh), rows(model)) << limit;
        for (size_t j = 0; j < listed.size(); ++j)
            EXPECT_EQ(listed[j], model.index(int(j), 0, model.index(1, 0)).data().value<NodeData*>())
                << limit;
        // Stops the test if cut() never becomes false, which would otherwise loop for ever.
        ASSERT_LT(limit, 40);
    }
    // Counted before the unlimited search below, which is a new search and not part of showing
    // more.
    EXPECT_EQ(1, resets.count());
    model.setLimit(-1);
    model.search("x", kSearchAll);
    EXPECT_EQ(rows(model), rows(fresh));
}

// The largest starting limit, 4, is still below the five members, so each case starts with a cut
// list. Page 10 takes a single step from 4 to 14, past the end of each table.
INSTANTIATE_TEST_SUITE_P(Pages, PYSearchMoreCases,
                         ::testing::Values(MoreCase{1, 1}, MoreCase{2, 1}, MoreCase{1, 3}, MoreCase{3, 2},
                                           MoreCase{4, 10}));

TEST_F(PYSearchTableTest, treeBaseWithoutResults)
{
    EXPECT_EQ(0, model.rowCount());
    // An index outside the rows must be invalid even when the model is empty.
    EXPECT_FALSE(model.index(0, 0).isValid());
    model.search("x", kSearchMembers);
    const QModelIndex header = model.index(0, 0);
    EXPECT_EQ(3, model.rowCount(header));
    // Column 1 does not exist, as the model has a single column.
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_EQ(1, model.columnCount());
    EXPECT_FALSE(model.data(header, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

} // namespace

} // namespace py_search_model_test
