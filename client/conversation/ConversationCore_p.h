#pragma once

#include "client/app/QtOrvanClient.h"
#include "client/contacts/RoomMemb.h"

#include <QModelIndex>

// Shortcuts of the conversation windows (GUI thread).
inline IMBusinessMngr* messaging()
{
    return QtOrvanClient::instance()->IMMngr();
}

// The member a member list's row holds; null for no row.
inline const RoomMemb* memberAt(const QModelIndex& index)
{
    return index.isValid() ? index.data().value<RoomMemb*>() : nullptr;
}
