#pragma once

#include "client/contacts/NodeData.h"

#include <QString>

#include <cstdint>
#include <list>
#include <string>

// Kind words of the search results.
enum SearchNodeFlags : int32_t {
    kSearchFriend = 50,
    kSearchMember = 18,
    kSearchGroupChat = 98,
};

// Category masks; a header's flags are its mask plus 1.
enum SearchCategory : int {
    kSearchFriends = 0x1000,
    kSearchMembers = 0x2000,
    kSearchOrgs = 0x4000,
    kSearchGroupChats = 0x8000,
    kSearchAll = 0xF000,
};

// One search result.
struct SearchItemNode : NodeData {
    std::string roomId; // group chat: the room JID
    uint32_t uid = 0;   // friend or member
    QString name;
    QString mobile; // member
    QString keyword;
    QString memberName; // group chat found through a member
};

// A category header with its results.
struct SearchCategoryNode : NodeData {
    QString name;
    std::list<SearchItemNode> entries;
    bool more = false; // cut at the limit
};
