// The message database on its hot paths, each set against raw sqlite3 running
// the same statements in the same transactions: storing 100,000 messages (both
// with a write-ahead log, one commit per message), the newest page of a room
// of that store and paging through the room, and searching a store of
// 1,000,000 messages. Prints the time ratios against their goals; reading
// pages and searching, the store and raw sqlite3 take turns.
#include "core/db/msgdb/MsgDB.h"

#include "bench/InTurns.h"
#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"

#include "common/util/OHelperFile.h"
#include "core/db/ModuleDBCore.h"
#include "sdk/core/manager/imanager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kInsertMessages = 100000;
constexpr int kRooms = orvanbench::kStoreRooms;
constexpr int kSearchMessages = 1000000;
constexpr int kPageSize = 20;

using Raw = orvanbench::RawStore;
using orvanbench::TemplateDir;

std::string g_workDir;

std::string roomId(int i)
{
    return orvanbench::StoreRoomId(i);
}

Orvan::RoomMsg makeMsg(int i)
{
    return orvanbench::MakeStoreMsg(i);
}

std::string freshCopy(const std::string& name)
{
    const std::string file = g_workDir + "/" + name;
    std::filesystem::remove(file);
    std::filesystem::copy_file(orvanbench::MsgTemplatePath(), file);
    return file;
}

void rawAddMsg(Raw& raw, const Orvan::RoomMsg& msg, std::map<std::string, std::pair<int64_t, int>>& stats)
{
    sqlite3_stmt* insert = raw.get("insert into msg values(?,?,?,?,?,?,?,?,?,?,?);");
    raw.text(insert, 1, msg.id);
    sqlite3_bind_int64(insert, 2, msg.time);
    raw.text(insert, 3, msg.room_id);
    sqlite3_bind_int(insert, 4, static_cast<int>(msg.from_uid));
    sqlite3_bind_int(insert, 5, 0);
    sqlite3_bind_int(insert, 6, msg.type);
    raw.text(insert, 7, msg.text);
    sqlite3_bind_int(insert, 8, msg.read);
    raw.text(insert, 9, "null\n");
    raw.text(insert, 10, msg.url);
    sqlite3_bind_int(insert, 11, 250);
    sqlite3_step(insert);
    auto& stat = stats[msg.room_id];
    stat.first = msg.time;
    stat.second += msg.from_uid != 0;
    sqlite3_stmt* update = raw.get(
        "update roomstat set last_time=?, recv_last_time=?, recv_last_id=?, unread_count=? where id=?;");
    sqlite3_bind_int64(update, 1, msg.time);
    sqlite3_bind_int64(update, 2, msg.time);
    raw.text(update, 3, msg.id);
    sqlite3_bind_int(update, 4, stat.second);
    raw.text(update, 5, msg.room_id);
    sqlite3_step(update);
}

// The insert store's messages, with their room stats kept up to date; with
// commitEach each message and its stat row in a transaction of their own, one
// commit per message as the store makes it.
void rawAddMsgs(Raw& raw, bool commitEach)
{
    std::map<std::string, std::pair<int64_t, int>> stats;
    for (int i = 0; i < kInsertMessages; ++i) {
        if (commitEach)
            sqlite3_step(raw.get("begin;"));
        rawAddMsg(raw, makeMsg(i), stats);
        if (commitEach)
            sqlite3_step(raw.get("commit;"));
    }
}

void BM_MsgDBInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = freshCopy("insert.db3");
        MsgDB db;
        db.SetTemplateDir(TemplateDir());
        db.Open(file);
        for (int r = 0; r < kRooms; ++r) {
            Orvan::RoomInfo room;
            room.id = roomId(r);
            db.SaveRoom(room);
        }
        state.ResumeTiming();
        for (int i = 0; i < kInsertMessages; ++i) {
            Orvan::RoomMsg msg = makeMsg(i);
            db.AddMsg(msg);
        }
    }
    state.SetItemsProcessed(state.iterations() * kInsertMessages);
}
BENCHMARK(BM_MsgDBInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = freshCopy("raw-insert.db3");
        Raw raw(file);
        // The store's journal: a write-ahead log.
        sqlite3_exec(raw.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        orvanbench::AddStoreRooms(raw);
        state.ResumeTiming();
        rawAddMsgs(raw, true);
    }
    state.SetItemsProcessed(state.iterations() * kInsertMessages);
}
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

// The store of 100,000 messages, made once (by the raw path, fast).
std::string pagingStore()
{
    static std::string file;
    if (file.empty()) {
        file = freshCopy("paging.db3");
        Raw raw(file);
        sqlite3_exec(raw.db, "begin;", nullptr, nullptr, nullptr);
        orvanbench::AddStoreRooms(raw);
        rawAddMsgs(raw, false);
        sqlite3_exec(raw.db, "commit;", nullptr, nullptr, nullptr);
    }
    return file;
}

std::string column(sqlite3_stmt* s, int i)
{
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A msg row into a record, as the store reads it (the mention list left as text).
Orvan::RoomMsg rawRow(sqlite3_stmt* s)
{
    Orvan::RoomMsg msg;
    msg.id = column(s, 0);
    msg.time = sqlite3_column_int64(s, 1);
    msg.room_id = column(s, 2);
    msg.from_uid = static_cast<uint32_t>(sqlite3_column_int(s, 3));
    msg.to_uid = static_cast<uint32_t>(sqlite3_column_int(s, 4));
    msg.type = sqlite3_column_int(s, 5);
    msg.text = column(s, 6);
    msg.read = sqlite3_column_int(s, 7);
    msg.url = column(s, 9);
    msg.show_grp_read = sqlite3_column_int(s, 10) > 249;
    return msg;
}

// One page older than before (0: the newest page) as the store reads it:
// the newest time when asked for, the rows, the room type when the page holds
// an own message; each statement reset when done. The time of the last row.
int64_t rawPage(Raw& raw, const std::string& room, int64_t before, size_t& rows)
{
    if (before == 0) {
        sqlite3_stmt* newest = raw.get("select max(time) from msg where room_id=?;");
        raw.text(newest, 1, room);
        sqlite3_step(newest);
        before = sqlite3_column_int64(newest, 0) + 1;
        Raw::done(newest);
    }
    sqlite3_stmt* page = raw.get("select *  from msg where room_id=? and time<? order by time desc limit ?;");
    raw.text(page, 1, room);
    sqlite3_bind_int64(page, 2, before);
    sqlite3_bind_int(page, 3, kPageSize);
    rows = 0;
    bool anyOwn = false;
    while (sqlite3_step(page) == SQLITE_ROW) {
        ++rows;
        const Orvan::RoomMsg msg = rawRow(page);
        before = msg.time;
        anyOwn = anyOwn || msg.from_uid == 0;
        benchmark::DoNotOptimize(msg);
    }
    Raw::done(page);
    if (anyOwn) {
        sqlite3_stmt* type = raw.get("select type from room where id=?;");
        raw.text(type, 1, room);
        sqlite3_step(type);
        Raw::done(type);
    }
    return before;
}

// Every page of one room, newest first, as the history view scrolls back; the
// number of messages read.
size_t storePageRoom(MsgDB& db, const std::string& room)
{
    std::vector<Orvan::RoomMsg> page;
    int64_t before = 0;
    size_t total = 0;
    do {
        page.clear();
        db.GetMsgsOlderThanTime(room, kPageSize, before, page);
        total += page.size();
        if (!page.empty())
            before = page.back().time;
    } while (page.size() == static_cast<size_t>(kPageSize));
    return total;
}

size_t rawPageRoom(Raw& raw, const std::string& room)
{
    size_t total = 0;
    size_t rows = 0;
    int64_t before = 0;
    do {
        before = rawPage(raw, room, before, rows);
        total += rows;
    } while (rows == kPageSize);
    return total;
}

// The store and raw sqlite3 take turns on the same file.
void BM_PageRoom(benchmark::State& state)
{
    MsgDB db;
    db.SetTemplateDir(TemplateDir());
    db.Open(pagingStore());
    Raw raw(pagingStore());
    const std::string room = roomId(7);
    size_t stored = 0;
    size_t read = 0;
    orvanbench::TimeInTurns(
        state, "msgdb", [&] { stored = storePageRoom(db, room); }, "raw",
        [&] { read = rawPageRoom(raw, room); });
    if (stored != read)
        state.SkipWithError("the store and raw sqlite3 read different pages");
    state.counters["messages"] = static_cast<double>(stored);
}
BENCHMARK(BM_PageRoom)->Unit(benchmark::kMillisecond);

// The newest page of a room, as the chat view opens it.
void BM_NewestPage(benchmark::State& state)
{
    MsgDB db;
    db.SetTemplateDir(TemplateDir());
    db.Open(pagingStore());
    Raw raw(pagingStore());
    const std::string room = roomId(7);
    std::vector<Orvan::RoomMsg> page;
    size_t rows = 0;
    orvanbench::TimeInTurns(
        state, "msgdb",
        [&] {
            page.clear();
            db.GetMsgsOlderThanTime(room, kPageSize, 0, page);
            benchmark::DoNotOptimize(page.data());
        },
        "raw", [&] { rawPage(raw, room, 0, rows); });
    if (page.size() != rows)
        state.SkipWithError("the store and raw sqlite3 read different pages");
    state.counters["messages"] = static_cast<double>(rows);
}
BENCHMARK(BM_NewestPage)->Unit(benchmark::kMicrosecond);

// The search store: 1,000,000 messages written in one transaction.
std::string searchStore()
{
    static std::string file;
    if (file.empty()) {
        file = freshCopy("search.db3");
        Raw raw(file);
        sqlite3_exec(raw.db, "begin;", nullptr, nullptr, nullptr);
        orvanbench::AddStoreRooms(raw);
        sqlite3_stmt* insert =
            raw.get("insert into msg(id,time,room_id,from_uid,text,version) values(?,?,?,?,?,250);");
        for (int i = 0; i < kSearchMessages; ++i) {
            const Orvan::RoomMsg msg = makeMsg(i);
            sqlite3_reset(insert);
            raw.text(insert, 1, msg.id);
            sqlite3_bind_int64(insert, 2, msg.time);
            raw.text(insert, 3, msg.room_id);
            sqlite3_bind_int(insert, 4, static_cast<int>(msg.from_uid));
            raw.text(insert, 5, msg.text);
            sqlite3_step(insert);
        }
        sqlite3_exec(raw.db, "commit;", nullptr, nullptr, nullptr);
    }
    return file;
}

constexpr int64_t kFrom = 1600000000000;
constexpr int64_t kTo = kFrom + kSearchMessages;

// The hits of the search key over the whole store, counted and then listed,
// as the history window asks for them.
size_t storeSearch(MsgDB& db)
{
    const int count = db.GetSrchMsgPeriodCount("needle", kFrom, kTo);
    benchmark::DoNotOptimize(count);
    return db.GetSrchMsgsTimePeriod("needle", kFrom, kTo).size();
}

size_t rawSearch(Raw& raw)
{
    sqlite3_stmt* count =
        raw.get("select count(*) from msg where text like ? escape '\\' and time>=? and time<=?;");
    raw.text(count, 1, "%needle%");
    sqlite3_bind_int64(count, 2, kFrom);
    sqlite3_bind_int64(count, 3, kTo);
    sqlite3_step(count);
    benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
    Raw::done(count);
    sqlite3_stmt* list = raw.get("select id,time,room_id,from_uid,type,text from msg where text like ? "
                                 "escape '\\' and time>=? and time<=? order by time asc;");
    raw.text(list, 1, "%needle%");
    sqlite3_bind_int64(list, 2, kFrom);
    sqlite3_bind_int64(list, 3, kTo);
    std::vector<Orvan::MsgSearchItem> items;
    while (sqlite3_step(list) == SQLITE_ROW) {
        Orvan::MsgSearchItem item;
        item.id = column(list, 0);
        item.time = sqlite3_column_int64(list, 1);
        item.room_id = column(list, 2);
        item.from_uid = static_cast<uint32_t>(sqlite3_column_int(list, 3));
        item.type = sqlite3_column_int(list, 4);
        item.text = column(list, 5);
        items.push_back(std::move(item));
    }
    Raw::done(list);
    return items.size();
}

// The store and raw sqlite3 take turns on the same file.
void BM_Search(benchmark::State& state)
{
    MsgDB db;
    db.SetTemplateDir(TemplateDir());
    db.Open(searchStore());
    Raw raw(searchStore());
    size_t stored = 0;
    size_t read = 0;
    orvanbench::TimeInTurns(
        state, "msgdb", [&] { stored = storeSearch(db); }, "raw", [&] { read = rawSearch(raw); });
    if (stored != read)
        state.SkipWithError("the store and raw sqlite3 found different hits");
    state.counters["hits"] = static_cast<double>(stored);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

// Opening the account's store of 1,000,000 messages: the room cache comes from
// the statistics rows, no room is read through.
void BM_MsgDBOpen(benchmark::State& state)
{
    const std::string file = searchStore();
    for (auto _ : state) {
        MsgDB db;
        db.SetTemplateDir(TemplateDir());
        benchmark::DoNotOptimize(db.Open(file));
    }
}
BENCHMARK(BM_MsgDBOpen)->Unit(benchmark::kMillisecond);

void BM_RawOpen(benchmark::State& state)
{
    const std::string file = searchStore();
    for (auto _ : state) {
        Raw raw(file);
        sqlite3_stmt* rooms = raw.get("select id, type, active, sync_time from room where type<>?;");
        sqlite3_bind_int(rooms, 1, 5);
        std::vector<std::string> ids;
        while (sqlite3_step(rooms) == SQLITE_ROW)
            ids.push_back(column(rooms, 0));
        for (const std::string& id : ids) {
            sqlite3_stmt* stat = raw.get("select * from roomstat where id=?");
            raw.text(stat, 1, id);
            sqlite3_step(stat);
            benchmark::DoNotOptimize(sqlite3_column_int64(stat, 1));
        }
    }
}
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_workDir = orvanbench::MakeWorkDir("msgstorebench");
    if (g_workDir.empty())
        return 1;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const what = "MsgDB / raw sqlite3 time ratio";
    orvanbench::PrintAgainstGoal("insert 100000 messages", what,
                                 reporter.ratio("BM_MsgDBInsert/iterations:1", "BM_RawInsert/iterations:1"),
                                 1.3);
    orvanbench::PrintAgainstGoal("newest page of a room", "MsgDB / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_NewestPage", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("page through a room", "MsgDB / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_PageRoom", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("search 1000000 messages", what, reporter.counterOf("BM_Search", "ratio"),
                                 1.0);
    orvanbench::PrintAgainstGoal("open a store of 1000000 messages", what,
                                 reporter.ratio("BM_MsgDBOpen", "BM_RawOpen"), 1.3);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
