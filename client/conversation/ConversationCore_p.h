#pragma once

#include "client/contacts/RoomMemb.h"

#include <QModelIndex>

// The member a member list's row holds; null for no row.
inline const RoomMemb* memberAt(const QModelIndex& index)
{
    return index.isValid() ? index.data().value<RoomMemb*>() : nullptr;
}
