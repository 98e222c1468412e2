#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The signed-in account's stores, reached from a file without Qt headers
// (the directory store's headers use names that Qt defines as macros).
class MsgDB;
class OrvanClient;

namespace ovtest {

MsgDB& accountMsgDB(OrvanClient& client);
void addAccountFriends(OrvanClient& client, const std::vector<std::pair<uint32_t, std::string>>& friends);
std::string accountPhotoPath(OrvanClient& client, uint32_t uid);
std::string accountImagePath(OrvanClient& client, const std::string& name);

} // namespace ovtest
