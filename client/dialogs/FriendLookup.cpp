/*
 * Scans the friend list up to the first matching uid; without a match, info is left untouched.
 */
#include "client/dialogs/FriendLookup.h"

#include "client/app/QtOrvanClient.h"
#include "core/client/UserMngr.h"

bool findFriend(uint32_t uid, Orvan::FriendInfo* info)
{
    for (const Orvan::FriendInfo& entry : QtOrvanClient::instance()->UsrMngr()->GetFriendList()) {
        if (entry.uid != uid)
            continue;
        if (info)
            *info = entry;
        return true;
    }
    return false;
}
