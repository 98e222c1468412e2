#pragma once

#include "client/app/QtOrvanClient.h"

class IMBusinessMngr;
class OrganizationMngr;
class UserMngr;

// The core's managers of the signed-in client, as the windows reach them (GUI
// thread).
namespace managers {

inline IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

inline UserMngr* users()
{
    return QtOrvanClient::instance()->UsrMngr();
}

inline OrganizationMngr* orgs()
{
    return QtOrvanClient::instance()->OrgMngr();
}

} // namespace managers
