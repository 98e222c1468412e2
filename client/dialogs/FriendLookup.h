#pragma once

#include "core/db/DirectoryRecords.h"

#include <cstdint>

// The user's entry in the signed-in user's friend list (with its star flag);
// false when he is no friend.
bool findFriend(uint32_t uid, Orvan::FriendInfo* info = nullptr);
