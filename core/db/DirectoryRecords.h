#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Rows of the user database as the managers and the GUI pass them around.
namespace Orvan {

struct UserInfo {
    unsigned uid = 0;
    std::string mobile;
    std::string name;
    int sex = 0;
    std::string birthday;
    std::string email;
    std::string telephone;
    std::string hobby;
    std::string remark;
    std::string signature;
    std::string photourl;
};

struct FriendInfo {
    unsigned uid = 0;
    std::string name;
    std::string signature;
    std::string photourl;
    int star = 0;
};

struct FriendInvite {
    unsigned uid = 0;
    std::string name;
    std::string verify_info;
};

struct OrgInvite {
    unsigned orgid = 0;
    std::string org_name;
    unsigned grpid = 0;
    std::string grp_name;
    unsigned from_uid = 0;
    std::string from_name;
    std::string as_name;
};

struct GroupInfo {
    unsigned id = 0;
    std::string name;
    int location = 0;
    int topmost = 0;
};

struct MemberInfo {
    uint64_t id = 0;
    unsigned orgid = 0;
    std::vector<unsigned> grpids;
    std::string mobile;
    std::string name;
    int sex = 0;
    std::string email;
    std::string telephone;
    std::string position;
    unsigned uid = 0;
    std::vector<std::pair<std::string, std::string>> custom_data;
};

struct MemberNameUid {
    uint64_t id = 0;
    std::string name;
    unsigned uid = 0;
    std::string user_name;
    std::string mobile;
    int location = 0;

    // The organisation name, else the user's own name.
    const std::string& ShownName() const { return name.empty() ? user_name : name; }
};

// User id and name, the element of the user database's name lists.
using UserNamePair = std::pair<unsigned, std::string>;

// A joined member carries the server's member id in the low half; an invited
// person only the invitation id in the high half.
inline bool IsJoinedMemberId(uint64_t memberId)
{
    return (memberId & 0xFFFFFFFFull) != 0;
}

} // namespace Orvan
