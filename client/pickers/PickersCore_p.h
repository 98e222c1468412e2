#pragma once

#include "client/app/QtOrvanClient.h"

class IMBusinessMngr;

// Shortcut of the pickers to the core's messaging (GUI thread).
namespace pickers {

inline IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

} // namespace pickers
