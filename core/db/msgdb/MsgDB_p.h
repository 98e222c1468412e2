#pragma once

#include "core/db/ModuleDBCore.h"
#include "core/db/msgdb/MsgSql_p.h"
#include "core/db/msgdb/MsgStmt_p.h"

#include "core/db/msgdb/MsgRecords.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

// Shared by the sources of MsgDB.
namespace MsgDBDetail {

using Exclusive = ModuleDBCore::ExclusiveLock;
using Shared = ModuleDBCore::SharedLock;

constexpr int kMassRoomType = 5;
constexpr int kGroupRoomType = 2;
constexpr int kImageType = 6;
constexpr int kStoredVersion = 250;

// Columns 0 to 9 of a msg row; the mention list is appended to.
void ReadMsgRow(const SQlite3Row& row, Orvan::RoomMsg& msg);

// Every row of the statement, each read by ReadMsgRow.
template <class... A>
std::vector<Orvan::RoomMsg> ReadMsgs(SQlite3Connection& c, const char* sql, const A&... args)
{
    const auto read = [](const SQlite3Row& row) {
        Orvan::RoomMsg msg;
        ReadMsgRow(row, msg);
        return msg;
    };
    return MsgStmt::collect<Orvan::RoomMsg>(c, sql, read, args...);
}

} // namespace MsgDBDetail
