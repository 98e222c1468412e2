#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The signed-in account's stores, reached from a file without Qt headers
// (the directory store's headers use names that Qt defines as macros).
class LwSwapDB;
class MsgDB;
class OrvanClient;

namespace ovtest {

MsgDB& accountMsgDB(OrvanClient& client);
// The work-item outbox (lwswap.db3).
LwSwapDB& accountLwSwapDB(OrvanClient& client);
void addAccountFriends(OrvanClient& client, const std::vector<std::pair<uint32_t, std::string>>& friends);
std::string accountPhotoPath(OrvanClient& client, uint32_t uid);
std::string accountImagePath(OrvanClient& client, const std::string& name);

// An organisation as the structure sync stores it: every member in the root
// group, those marked also in the one sub-group.
struct SeedMember {
    uint32_t mid = 0;
    uint32_t uid = 0;
    std::string name;
    bool inSubGroup = false;
    std::vector<std::pair<std::string, std::string>> custom;
    // The user's own name, as the sync delivers it with the member.
    std::string userName;
};
struct SeedOrg {
    uint32_t orgid = 0;
    uint32_t rootGroup = 0;
    std::string name;
    int inviteFlag = 0;
    std::vector<uint32_t> admins;
    std::vector<SeedMember> members;
    uint32_t subGroup = 0;
    std::string subName;
};
void addAccountOrg(OrvanClient& client, const SeedOrg& org);

} // namespace ovtest
