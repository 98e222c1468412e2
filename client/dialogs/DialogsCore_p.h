#pragma once

#include "client/app/QtOrvanClient.h"

class OrganizationMngr;
class UserMngr;

// Shortcuts of the dialogs to the core's managers (GUI thread).
namespace dialogs {

inline UserMngr* users()
{
    return QtOrvanClient::instance()->UsrMngr();
}

inline OrganizationMngr* orgs()
{
    return QtOrvanClient::instance()->OrgMngr();
}

} // namespace dialogs
