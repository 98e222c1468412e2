/*
 * Reads the session user through User::instance(false), taking a null user as signed out with an
 * empty name, and converts names to pinyin by way of UTF-8.
 */
#include "client/contacts/ContactsCore_p.h"

#include "client/app/User.h"
#include "common/util/OHelperPinyin.h"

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

QString pinyinOf(const QString& name)
{
    std::string pinyin;
    OHelper::GetPinyin(name.toStdString(), pinyin);
    return QString::fromStdString(pinyin);
}

} // namespace contacts
