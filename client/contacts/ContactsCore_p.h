#pragma once

#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "core/client/OrganizationMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QObject>
#include <QString>

#include <string>

class UserMngr;

// Shortcuts of the contacts views to the core (GUI thread).
namespace contacts {

using managers::im;
using managers::orgs;

inline uint32_t myUid()
{
    return QtOrvanClient::instance()->GetMyUserId();
}

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// A text of the views' menus, translated.
inline QString tr(const char* text)
{
    return QObject::tr(text);
}

// The full pinyin of a name (ordering key of contact lists).
QString pinyinOf(const QString& name);
// The signed-in user's display name.
QString myName();
// Whether the own user is signed in (the session's state).
bool online();

} // namespace contacts
