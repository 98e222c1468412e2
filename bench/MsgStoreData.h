#pragma once

// Header-only: message stores made in code for the benchmarks, written through
// raw sqlite3 (fast), and the raw statement helper they share.

#include "core/db/ModuleDBCore.h"
#include "core/db/msgdb/MsgRecords.h"

#include "common/util/OHelperFile.h"
#include "sdk/core/manager/imanager.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvanbench {

constexpr int kStoreRooms = 100;

// The build's message template: benchmarks run from <build>/bench, the
// program folder is <build>/bin.
// A fresh folder under /tmp named after the benchmark, where the storage log
// goes too; empty when it could not be made.
inline std::string MakeWorkDir(const std::string& name)
{
    std::string pattern = "/tmp/" + name + ".XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    manager()->init(pattern.c_str(), 7);
    return pattern;
}

inline std::string MsgTemplatePath()
{
    return OHelper::GetParentPath(ModuleDBCore::ProgramDir()) + "/bin/1002.db3";
}

inline std::string TemplateDir()
{
    return std::filesystem::path(MsgTemplatePath()).parent_path().string();
}

inline std::string StoreRoomId(int i)
{
    return std::to_string(1000 + i % kStoreRooms) + "@im.bench";
}

// Message i of a store: a hundred rooms in turn, every other one received.
inline Orvan::RoomMsg MakeStoreMsg(int i)
{
    static const char* const words[] = {"meeting", "report",  "lunch",  "deadline",
                                        "invoice", "holiday", "server", "design"};
    Orvan::RoomMsg msg;
    msg.id = "MSG" + std::to_string(i);
    msg.time = 1600000000000 + i;
    msg.room_id = StoreRoomId(i);
    msg.from_uid = i % 2 ? 1000 + i % kStoreRooms : 0;
    // One message in a hundred carries the search key.
    msg.text = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + (i % 100 == 7 ? " needle" : "") + " #" +
               std::to_string(i);
    return msg;
}

// Raw sqlite3: statements prepared once. A statement is reset when its caller
// is done with it (done), as the store does with its own, which ends its read.
struct RawStore {
    explicit RawStore(const std::string& file)
    {
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    }
    ~RawStore()
    {
        for (auto& entry : statements)
            sqlite3_finalize(entry.second);
        sqlite3_close(db);
    }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;
    sqlite3_stmt* get(const char* sql)
    {
        sqlite3_stmt*& statement = statements[sql];
        if (!statement)
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        sqlite3_reset(statement);
        return statement;
    }
    static void text(sqlite3_stmt* s, int i, const std::string& v)
    {
        sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
    }
    static void done(sqlite3_stmt* s)
    {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;
};

// Binds msg to "insert into msg values(?,?,?,?,?,?,?,?,?,?,?);", the full row
// as the store writes it, with its read state.
inline void BindMsgRow(sqlite3_stmt* insert, const Orvan::RoomMsg& msg, int read)
{
    RawStore::text(insert, 1, msg.id);
    sqlite3_bind_int64(insert, 2, msg.time);
    RawStore::text(insert, 3, msg.room_id);
    sqlite3_bind_int(insert, 4, static_cast<int>(msg.from_uid));
    sqlite3_bind_int(insert, 5, 0);
    sqlite3_bind_int(insert, 6, msg.type);
    RawStore::text(insert, 7, msg.text);
    sqlite3_bind_int(insert, 8, read);
    RawStore::text(insert, 9, "null\n");
    RawStore::text(insert, 10, msg.url);
    sqlite3_bind_int(insert, 11, 250);
}

// The rooms and their stat rows, as the store writes them for a new room.
inline void AddStoreRooms(RawStore& raw)
{
    for (int r = 0; r < kStoreRooms; ++r) {
        const std::string sql = "insert into room(id,type) values('" + StoreRoomId(r) + "',1);" +
                                "insert into roomstat values('" + StoreRoomId(r) + "',0,0,'',0,0);";
        sqlite3_exec(raw.db, sql.c_str(), nullptr, nullptr, nullptr);
    }
}

// A copy of the template at path with the rooms and messages 0 to count - 1,
// full rows as the store writes them, and each room's statistics row.
inline void MakeStore(const std::string& path, int count)
{
    std::filesystem::remove(path);
    std::filesystem::copy_file(MsgTemplatePath(), path);
    RawStore raw(path);
    sqlite3_exec(raw.db, "begin;", nullptr, nullptr, nullptr);
    AddStoreRooms(raw);
    sqlite3_stmt* insert = raw.get("insert into msg values(?,?,?,?,?,?,?,?,?,?,?);");
    std::map<std::string, std::pair<int64_t, int>> stats; // last time, unread
    for (int i = 0; i < count; ++i) {
        const Orvan::RoomMsg msg = MakeStoreMsg(i);
        sqlite3_reset(insert);
        BindMsgRow(insert, msg, msg.from_uid ? 1 : 0);
        sqlite3_step(insert);
        stats[msg.room_id].first = msg.time;
    }
    sqlite3_stmt* stat = raw.get("update roomstat set last_time=?, recv_last_time=? where id=?;");
    for (const auto& [room, values] : stats) {
        sqlite3_reset(stat);
        sqlite3_bind_int64(stat, 1, values.first);
        sqlite3_bind_int64(stat, 2, values.first);
        RawStore::text(stat, 3, room);
        sqlite3_step(stat);
    }
    sqlite3_exec(raw.db, "commit;", nullptr, nullptr, nullptr);
}

// Adds a group room to the store at path: its room and statistics rows and
// count messages from the senders in turn, newer than MakeStore's, every
// hundredth with the search key, all of them read.
inline void AddGroupRoom(const std::string& path, const std::string& roomId, const std::string& name,
                         int count, const std::vector<uint32_t>& senders)
{
    RawStore raw(path);
    sqlite3_exec(raw.db, "begin;", nullptr, nullptr, nullptr);
    sqlite3_stmt* room = raw.get("insert into room(id,name,type) values(?,?,2);");
    RawStore::text(room, 1, roomId);
    RawStore::text(room, 2, name);
    sqlite3_step(room);
    sqlite3_stmt* insert = raw.get("insert into msg values(?,?,?,?,?,?,?,?,?,?,?);");
    const int64_t first = 1700000000000;
    for (int i = 0; i < count; ++i) {
        Orvan::RoomMsg msg = MakeStoreMsg(i);
        msg.id = roomId + "-" + std::to_string(i);
        msg.time = first + static_cast<int64_t>(i) * 1000;
        msg.room_id = roomId;
        msg.from_uid = senders[static_cast<size_t>(i) % senders.size()];
        sqlite3_reset(insert);
        BindMsgRow(insert, msg, 1);
        sqlite3_step(insert);
    }
    const int64_t last = first + static_cast<int64_t>(count - 1) * 1000;
    // Read up to its last message, as an earlier session left it.
    sqlite3_stmt* stat = raw.get("insert into roomstat values(?,?,?,'',?,0);");
    RawStore::text(stat, 1, roomId);
    sqlite3_bind_int64(stat, 2, last);
    sqlite3_bind_int64(stat, 3, last);
    sqlite3_bind_int64(stat, 4, last);
    sqlite3_step(stat);
    sqlite3_exec(raw.db, "commit;", nullptr, nullptr, nullptr);
}

} // namespace orvanbench
