// Group window rules without widgets: titles from member names, the rename
// field, and what each member change of the room does to the list and which
// tip it writes.
#include "client/conversation/GroupChatRules.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace group_chat_rules_test {
namespace {

using namespace GroupChatRules;

namespace {

// Goes in as MemberChangeInput::me. The table expects an actor of 0 to give the same result as
// this uid.
const uint32_t kMe = 1;
// 1 周明 (me), 2 李娜, 3 王磊, 4 刘洋 are members; 5 陈静, 6 赵强, 7 孙丽, 8 吴刚 are not.
const std::map<uint32_t, QString> kNames = {{1, "周明"}, {2, "李娜"}, {3, "王磊"}, {4, "刘洋"},
                                            {5, "陈静"}, {6, "赵强"}, {7, "孙丽"}, {8, "吴刚"}};

// One row of the table: type, uids, actor and members are the input, the fields after them the
// expected result. uid is compared for AddOne and RemoveOne only, addedName for AddOne only.
struct ChangeCase {
    const char* name;
    int type;
    std::vector<uint32_t> uids;
    uint32_t actor;
    std::set<uint32_t> members;
    MemberChange::Action action;
    const char* tip;
    uint32_t uid;
    const char* addedName;
};

// gtest prints a failing parameter with this operator, so the message shows the row's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const ChangeCase& c)
{
    return os << c.name;
}

// The membership before the change takes effect: 4 is still in here when the row aMemberLeaves
// removes him.
const std::set<uint32_t> kMembers = {1, 2, 3, 4};
// For the row in which the user is invited. With uid 1 already in the set the invitation would
// name members only, and such an invitation changes nothing.
const std::set<uint32_t> kMembersWithoutMe = {2, 3, 4};

// Type 1 adds and type 0 removes. {2, 5, 6, 7} leaves out member 2 and still shows dots after the
// three names left, because four uids came in; {5, 6} shows none. Uid 9 has no name in kNames, but
// as the fifth of its row it falls behind the dots. Removal tips read 移出了群聊 when the user is the
// actor or the one removed, and 移出群聊 between others.
const ChangeCase kChanges[] = {
    {"ownInvitationOfOne", 1, {5}, kMe, kMembers, MemberChange::AddOne, "您邀请陈静加入了群聊", 5, "陈静"},
    {"actorZeroIsTheUser", 1, {5}, 0, kMembers, MemberChange::AddOne, "您邀请陈静加入了群聊", 5, "陈静"},
    {"othersInvitation", 1, {6}, 2, kMembers, MemberChange::AddOne, "李娜邀请赵强加入了群聊", 6, "赵强"},
    {"theUserInvited", 1, {kMe}, 3, kMembersWithoutMe, MemberChange::AddOne, "王磊邀请您加入了群聊", kMe, "周明"},
    {"invitationOfFiveShowsThreeAndDots", 1, {5, 6, 7, 8, 9}, kMe, kMembers, MemberChange::Reload,
     "您邀请陈静,赵强,孙丽...加入了群聊", 0, ""},
    {"invitationOfTwo", 1, {5, 6}, 4, kMembers, MemberChange::Reload, "刘洋邀请陈静,赵强加入了群聊", 0, ""},
    {"invitationSkipsMembersInTheNames", 1, {2, 5, 6, 7}, kMe, kMembers, MemberChange::Reload,
     "您邀请陈静,赵强,孙丽...加入了群聊", 0, ""},
    {"invitationOfMembersOnlyChangesNothing", 1, {2, 3}, kMe, kMembers, MemberChange::Nothing, "", 0, ""},
    {"ownLeave", 0, {kMe}, kMe, kMembers, MemberChange::OwnLeave, "您已成功退出群聊。", kMe, ""},
    {"ownLeaveByActorZero", 0, {kMe}, 0, kMembers, MemberChange::OwnLeave, "您已成功退出群聊。", kMe, ""},
    {"theUserRemovedBySomeoneElse", 0, {kMe}, 2, kMembers, MemberChange::RemoveOne, "李娜将您移出了群聊", kMe, ""},
    {"theUserRemovesOne", 0, {3}, kMe, kMembers, MemberChange::RemoveOne, "您将王磊移出了群聊", 3, ""},
    {"aMemberLeaves", 0, {4}, 4, kMembers, MemberChange::RemoveOne, "刘洋退出了群聊", 4, ""},
    {"oneRemovesAnother", 0, {4}, 2, kMembers, MemberChange::RemoveOne, "李娜将刘洋移出群聊", 4, ""},
    {"removalOfANonMemberChangesNothing", 0, {5}, 2, kMembers, MemberChange::Nothing, "", 0, ""},
    {"removalOfSeveralReloads", 0, {3, 4}, 2, kMembers, MemberChange::Reload, "李娜将王磊,刘洋移出群聊", 0, ""},
    {"ownRemovalOfSeveralReloads", 0, {2, 3}, kMe, kMembers, MemberChange::Reload, "您将李娜,王磊移出了群聊", 0, ""},
    {"ownFailedRequest", 1, {}, kMe, kMembers, MemberChange::Failed, "操作失败（错误码 : 403）", 0, ""},
    {"ownFailedRemovalByActorZero", 0, {}, 0, kMembers, MemberChange::Failed, "操作失败（错误码 : 403）", 0, ""},
    {"othersEmptyEventChangesNothing", 0, {}, 2, kMembers, MemberChange::Nothing, "", 0, ""},
    {"wholeListTypeIsNoMemberChange", 2, {3}, 2, kMembers, MemberChange::Nothing, "", 0, ""},
};

class MemberChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(MemberChangeTest, givesTheActionAndTip)
{
    const ChangeCase& c = GetParam();
    MemberChangeInput in;
    in.type = c.type;
    in.uids = c.uids;
    in.actor = c.actor;
    // Set for each row, also those that succeed. Failed is therefore expected from an empty uid
    // list with the user as actor, not from the error code alone.
    in.err = 403;
    in.me = kMe;
    // The rules ask for membership and names through these two callbacks, so no list model is
    // needed. A uid without a name is shown as its number.
    const MemberChange change = interpretMemberChange(
        in, [&](uint32_t uid) { return c.members.count(uid) != 0; },
        [](uint32_t uid) {
            auto it = kNames.find(uid);
            return it == kNames.end() ? QString::number(uid) : it->second;
        });
    EXPECT_EQ(change.action, c.action);
    EXPECT_EQ(change.tip, QString::fromUtf8(c.tip));
    if (c.action == MemberChange::AddOne || c.action == MemberChange::RemoveOne) {
        EXPECT_EQ(change.uid, c.uid);
    }
    if (c.action == MemberChange::AddOne) {
        EXPECT_EQ(change.name, QString::fromUtf8(c.addedName));
    }
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rooms, MemberChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

TEST(GroupChatRulesTest, titleTakesThreeNamesAndDotsAboveThreeMembers)
{
    // The edge lies between three and four: three names stand without dots, a fourth is replaced
    // by them.
    const struct {
        QStringList names;
        const char* title;
    } rows[] = {
        {{}, ""},
        {{"李娜"}, "李娜"},
        {{"李娜", "王磊"}, "李娜,王磊"},
        {{"李娜", "王磊", "刘洋"}, "李娜,王磊,刘洋"},
        {{"李娜", "王磊", "刘洋", "陈静"}, "李娜,王磊,刘洋..."},
        {{"李娜", "王磊", "刘洋", "陈静", "赵强"}, "李娜,王磊,刘洋..."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(titleFromMembers(row.names, row.names.size()), QString::fromUtf8(row.title)) << row.title;
}

TEST(GroupChatRulesTest, renameSendsTheTrimmedNewNameOnly)
{
    // An empty sent means that no rename request is due.
    const struct {
        const char* field;
        const char* current;
        const char* sent;
    } rows[] = {
        {"", "项目组", ""},             // empty: nothing
        {"   ", "项目组", ""},          // blanks only count as empty
        {"项目组", "项目组", ""},       // unchanged
        {"  项目组 ", "项目组", ""},    // unchanged once trimmed
        {" 新项目组  ", "项目组", "新项目组"},
        {"新 项目组", "项目组", "新 项目组"}, // inner blanks stay
    };
    for (const auto& row : rows)
        EXPECT_EQ(renameTo(QString::fromUtf8(row.field), QString::fromUtf8(row.current)),
                  QString::fromUtf8(row.sent))
            << '"' << row.field << '"';
}

} // namespace

} // namespace
} // namespace group_chat_rules_test
