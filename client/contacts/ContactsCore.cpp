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

} // namespace contacts
