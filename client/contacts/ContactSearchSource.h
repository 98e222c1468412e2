#pragma once

#include "core/db/DirectoryRecords.h"
#include "core/db/msgdb/MsgRecords.h"

#include <cstddef>
#include <string>
#include <vector>

// Where the search results come from: the core's friend, member and room
// searches (UTF-8 keys), synchronous. The search model asks the core's unless
// it is given another.
class ContactSearchSource {
public:
    virtual ~ContactSearchSource() = default;
    virtual std::vector<Orvan::FriendInfo> friends(const std::string& key) = 0;
    // At most `most` records.
    virtual std::vector<Orvan::MemberNameUid> members(const std::string& key, size_t most) = 0;
    virtual std::vector<Orvan::RoomInfo> roomsOfUser(uint32_t uid) = 0;
    virtual std::vector<Orvan::RoomInfo> roomsByName(const std::string& key) = 0;

    // The signed-in client's managers.
    static ContactSearchSource* core();
};
