#include "client/contacts/ContactsCore_p.h"

#include "client/app/User.h"

namespace contacts {

QString myName()
{
    const User* user = User::instance(false);
    return user ? user->name : QString();
}

bool online()
{
    const User* user = User::instance(false);
    return user && user->loggedIn;
}

uint32_t peerOfRoom(const std::string& roomId)
{
    uint64_t uid = 0;
    for (char c : roomId) {
        if (c < '0' || c > '9' || uid > 0xFFFFFFFFull)
            break;
        uid = uid * 10 + uint64_t(c - '0');
    }
    return uid > 0xFFFFFFFFull ? 0 : uint32_t(uid);
}

} // namespace contacts
