#pragma once

// The core's records and enumerations as Qt meta-types, so that queued
// connections can copy the bridge's signal arguments. Vectors and maps of
// these are meta-types through Qt's own container declarations.

#include "core/cms/OrvanDefines.h"
#include "core/db/DirectoryRecords.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"
#include "core/litework/LwRecords.h"
#include "core/messaging/P2PFtInfo.h"

#include <QMetaType>

#include <string>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Orvan::ERROR_CODE)
Q_DECLARE_METATYPE(Orvan::OFFLINE)
Q_DECLARE_METATYPE(Orvan::DATA_CHANGE_TYPE)
Q_DECLARE_METATYPE(Orvan::UserInfo)
Q_DECLARE_METATYPE(Orvan::FriendInfo)
Q_DECLARE_METATYPE(Orvan::FriendInvite)
Q_DECLARE_METATYPE(Orvan::OrgInvite)
Q_DECLARE_METATYPE(Orvan::RoomMsg)
Q_DECLARE_METATYPE(Orvan::FileInfo)
Q_DECLARE_METATYPE(Orvan::FileInfoExt)
Q_DECLARE_METATYPE(Orvan::P2PFtSendInfo)
Q_DECLARE_METATYPE(Orvan::P2PFtRecvInfo)
Q_DECLARE_METATYPE(LWCORE::LW_ARTICLE_DATA)

// Registers the types under the names that signal and slot signatures use.
void registerCoreMetaTypes();
