// The message database on its hot paths, each set against raw sqlite3 running
// the same statements in the same transactions: storing 100,000 messages (both
// with a write-ahead log, one commit per message), the newest page of a room
// of that store and paging through the room, and searching a store of
// 1,000,000 messages, and opening it. Prints the time ratios against their
// goals; in each, the store and raw sqlite3 take turns. Also the store's part
// of opening a chat, and the message manager on it, in a room of 1,000,000
// messages against one of 10,000, the two rooms taking turns.
#include "core/db/msgdb/MsgDB.h"

#include "bench/InTurns.h"
#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"

#include "common/util/OHelperFile.h"
#include "core/db/ModuleDBCore.h"
#include "sdk/core/manager/imanager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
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

// Each side stores into a fresh copy made untimed; they take turns, the
// first going second in the next iteration.
void BM_Insert(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto store = [] {
        const std::string file = freshCopy("insert.db3");
        MsgDB db;
        db.SetTemplateDir(TemplateDir());
        db.Open(file);
        for (int r = 0; r < kRooms; ++r) {
            Orvan::RoomInfo room;
            room.id = roomId(r);
            db.SaveRoom(room);
        }
        const auto start = Clock::now();
        for (int i = 0; i < kInsertMessages; ++i) {
            Orvan::RoomMsg msg = makeMsg(i);
            db.AddMsg(msg);
        }
        return Clock::now() - start;
    };
    const auto raw = [] {
        const std::string file = freshCopy("raw-insert.db3");
        Raw db(file);
        // The store's journal: a write-ahead log.
        sqlite3_exec(db.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        orvanbench::AddStoreRooms(db);
        const auto start = Clock::now();
        rawAddMsgs(db, true);
        return Clock::now() - start;
    };
    orvanbench::TimeOwnInTurns(state, "msgdb", store, "raw", raw);
    state.SetItemsProcessed(state.iterations() * kInsertMessages * 2);
}
BENCHMARK(BM_Insert)->Unit(benchmark::kMillisecond)->Iterations(4);

constexpr int kPagedRoom = 7;
// The members of the paged room beside the own user, with their read marks.
constexpr int kPagedRoomMembers = 8;

// The store of 100,000 messages, made once (by the raw path, fast). The paged
// room is a group room, so that its own messages carry the members' read marks.
std::string pagingStore()
{
    static std::string file;
    if (file.empty()) {
        file = freshCopy("paging.db3");
        Raw raw(file);
        sqlite3_exec(raw.db, "begin;", nullptr, nullptr, nullptr);
        orvanbench::AddStoreRooms(raw);
        rawAddMsgs(raw, false);
        const std::string room = roomId(kPagedRoom);
        sqlite3_stmt* type = raw.get("update room set type=2 where id=?;");
        raw.text(type, 1, room);
        sqlite3_step(type);
        sqlite3_stmt* member = raw.get("insert into room_user values(?,?,0,?,0);");
        for (int m = 0; m < kPagedRoomMembers; ++m) {
            sqlite3_reset(member);
            raw.text(member, 1, room);
            sqlite3_bind_int(member, 2, 1000 + m);
            // Half of them read up to the middle of the history, half all of it.
            sqlite3_bind_int64(member, 3, makeMsg(m % 2 ? kInsertMessages / 2 : kInsertMessages).time);
            sqlite3_step(member);
        }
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

// One page older than the place (none: the newest page) into msgs, as the
// store reads it: by time, then the order stored, so that messages of one
// millisecond are neither repeated nor skipped; when the page holds an own
// message, the room's type, and for a group room the other members' read
// marks on each own message. The place becomes the oldest message's.
void rawPage(Raw& raw, const std::string& room, Orvan::MsgPlace& place, std::vector<Orvan::RoomMsg>& msgs)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Orvan::MsgPlace below = place.time != 0 ? place : Orvan::MsgPlace{kMax, kMax};
    sqlite3_stmt* page = raw.get("select *, rowid from msg where room_id=? and (time, rowid) < (?, ?) "
                                 "order by time desc, rowid desc limit ?;");
    raw.text(page, 1, room);
    sqlite3_bind_int64(page, 2, below.time);
    sqlite3_bind_int64(page, 3, below.row);
    sqlite3_bind_int(page, 4, kPageSize);
    bool anyOwn = false;
    const size_t first = msgs.size();
    while (sqlite3_step(page) == SQLITE_ROW) {
        msgs.push_back(rawRow(page));
        anyOwn = anyOwn || msgs.back().from_uid == 0;
        place = {msgs.back().time, sqlite3_column_int64(page, 11)};
    }
    Raw::done(page);
    if (!anyOwn)
        return;
    sqlite3_stmt* type = raw.get("select type from room where id=?;");
    raw.text(type, 1, room);
    const bool group = sqlite3_step(type) == SQLITE_ROW && sqlite3_column_int(type, 0) == 2;
    Raw::done(type);
    if (!group)
        return;
    std::vector<std::pair<uint32_t, int64_t>> reads;
    sqlite3_stmt* members = raw.get("select uid,latest_read from room_user where room_id = ? and uid<>?;");
    raw.text(members, 1, room);
    raw.text(members, 2, "0");
    while (sqlite3_step(members) == SQLITE_ROW)
        reads.emplace_back(static_cast<uint32_t>(sqlite3_column_int64(members, 0)),
                           sqlite3_column_int64(members, 1));
    Raw::done(members);
    for (size_t i = first; i < msgs.size(); ++i) {
        Orvan::RoomMsg& msg = msgs[i];
        if (msg.from_uid != 0 || msg.read < 0)
            continue;
        for (const auto& [uid, latestRead] : reads)
            msg.member_read[uid] = latestRead >= msg.time;
    }
}

// Every page of one room, newest first, as the history view scrolls back; the
// number of messages read.
size_t storePageRoom(MsgDB& db, const std::string& room)
{
    std::vector<Orvan::RoomMsg> page;
    Orvan::MsgPlace place;
    size_t total = 0;
    do {
        page.clear();
        db.GetMsgsOlderThanPlace(room, kPageSize, place, page);
        total += page.size();
    } while (page.size() == static_cast<size_t>(kPageSize));
    return total;
}

size_t rawPageRoom(Raw& raw, const std::string& room)
{
    std::vector<Orvan::RoomMsg> page;
    Orvan::MsgPlace place;
    size_t total = 0;
    do {
        page.clear();
        rawPage(raw, room, place, page);
        total += page.size();
    } while (page.size() == static_cast<size_t>(kPageSize));
    return total;
}

// The same messages with the same read marks, in the same order.
bool samePage(const std::vector<Orvan::RoomMsg>& a, const std::vector<Orvan::RoomMsg>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.member_read == y.member_read;
    });
}

// The store and raw sqlite3 take turns on the same file.
void BM_PageRoom(benchmark::State& state)
{
    MsgDB db;
    db.SetTemplateDir(TemplateDir());
    db.Open(pagingStore());
    Raw raw(pagingStore());
    const std::string room = roomId(kPagedRoom);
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
    const std::string room = roomId(kPagedRoom);
    std::vector<Orvan::RoomMsg> stored;
    std::vector<Orvan::RoomMsg> read;
    orvanbench::TimeInTurns(
        state, "msgdb",
        [&] {
            stored.clear();
            Orvan::MsgPlace place;
            db.GetMsgsOlderThanPlace(room, kPageSize, place, stored);
            benchmark::DoNotOptimize(stored.data());
        },
        "raw",
        [&] {
            read.clear();
            Orvan::MsgPlace place;
            rawPage(raw, room, place, read);
            benchmark::DoNotOptimize(read.data());
        });
    if (!samePage(stored, read))
        state.SkipWithError("the store and raw sqlite3 read different pages");
    state.counters["messages"] = static_cast<double>(read.size());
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

// The store's plan for a window that holds the whole history: one pass over
// the table for the count and one for the hits, in time order, then as stored
// ('+time' keeps the time index out). Raw sqlite3 matches the key with its
// LIKE, the key escaped; the store with its own match of the same rows.
size_t rawSearch(Raw& raw)
{
    sqlite3_stmt* count =
        raw.get("select count(*) from msg where text like ? escape '\\' and +time>=? and +time<=?;");
    raw.text(count, 1, "%needle%");
    sqlite3_bind_int64(count, 2, kFrom);
    sqlite3_bind_int64(count, 3, kTo);
    sqlite3_step(count);
    benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
    Raw::done(count);
    sqlite3_stmt* list = raw.get("select id,time,room_id,from_uid,type,text from msg where text like ? "
                                 "escape '\\' and +time>=? and +time<=? order by +time asc, rowid asc;");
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
// A search of both sides takes about a second: several per repetition.
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(6);

constexpr int kBigRoomMessages = 1000000;
constexpr int kSmallRoomMessages = 10000;
const std::string kBigRoom = "big@conference.im";
const std::string kSmallRoom = "small@conference.im";

// A store with a group room of 1,000,000 messages and one of 10,000, made once.
std::string roomsStore()
{
    static std::string file;
    if (file.empty()) {
        file = freshCopy("rooms.db3");
        const std::vector<uint32_t> senders = {0, 1001, 1002, 1003, 1004};
        orvanbench::AddGroupRoom(file, kBigRoom, "big", kBigRoomMessages, senders);
        orvanbench::AddGroupRoom(file, kSmallRoom, "small", kSmallRoomMessages, senders);
    }
    return file;
}

// What the chat window asks of the store as it opens a room: the unread count
// and load limit, the newest page of 30, whether older messages remain behind
// the link, the place of the oldest message shown.
void openChat(MsgDB& db, const std::string& room)
{
    int count = 30;
    benchmark::DoNotOptimize(db.GetCountOfUnreadMsgs(room));
    benchmark::DoNotOptimize(db.GetRoomMsgLoadLimit(room));
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime(room, count, 0, page);
    benchmark::DoNotOptimize(db.GetCountOfRoomMsgsOlderThan(room, Orvan::MsgPlace(), count + 1));
    if (!page.empty())
        benchmark::DoNotOptimize(db.GetMsgPlace(room, page.back().id));
}

// What the message manager asks as it shows the room: its ends and the
// newest full page of records.
void openRecords(MsgDB& db, const std::string& room)
{
    Orvan::MsgPlace oldest;
    Orvan::MsgPlace newest;
    db.GetRoomMsgEnds(room, oldest, newest);
    const Orvan::MsgPlace start = db.GetMsgShiftPlace(room, newest, 60, false);
    benchmark::DoNotOptimize(db.GetMsgsPlacePeriod(room, start, newest).size());
}

// The room of 1,000,000 and the room of 10,000 take turns; the whole count of
// the big room, which the chat window made at every open before, is timed once.
void BM_ChatOpen(benchmark::State& state)
{
    MsgDB db;
    db.SetTemplateDir(TemplateDir());
    db.Open(roomsStore());
    const auto open = state.range(0) == 0 ? openChat : openRecords;
    orvanbench::TimeInTurns(
        state, "big", [&] { open(db, kBigRoom); }, "small", [&] { open(db, kSmallRoom); });
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(db.GetCountOfRoomMsgs(kBigRoom));
    state.counters["whole_count_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
BENCHMARK(BM_ChatOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each table's columns, as the open reads them of the file and the template.
using Schema = std::map<std::string, std::set<std::string>>;

void readSchema(sqlite3* db, Schema& schema)
{
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "select m.name, c.name from sqlite_master m, pragma_table_info(m.name) c "
                       "where m.type = 'table';",
                       -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW)
        schema[column(query, 0)].insert(column(query, 1));
    sqlite3_finalize(query);
}

int64_t rawInt(Raw& db, const char* sql)
{
    sqlite3_stmt* query = db.get(sql);
    const int64_t value = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
    Raw::done(query);
    return value;
}

// Opening the account's store of 1,000,000 messages, the two taking turns.
// Raw sqlite3 reaches the state the store's open guarantees with the same
// statements on the same plans: the file opened in write-ahead mode; the
// template's tables and columns read through a read-only connection of its
// own and the file's read in one query, compared; the names of the file's
// tables and indexes read once (none missing here, so none is made); the
// messages left sending looked up through their partial index and the direct
// transfers left under way through the file table (none here, so neither
// update runs); the rooms, and each room's statistics row on one kept
// statement. The store alone writes its open to its check log.
void BM_Open(benchmark::State& state)
{
    const std::string file = searchStore();
    const auto store = [&] {
        MsgDB db;
        db.SetTemplateDir(TemplateDir());
        benchmark::DoNotOptimize(db.Open(file));
    };
    const auto raw = [&] {
        Raw db(file);
        sqlite3_exec(db.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        Schema templateSchema;
        sqlite3* tpl = nullptr;
        sqlite3_open_v2(orvanbench::MsgTemplatePath().c_str(), &tpl, SQLITE_OPEN_READONLY, nullptr);
        readSchema(tpl, templateSchema);
        sqlite3_close(tpl);
        Schema schema;
        readSchema(db.db, schema);
        bool matches = schema.size() == templateSchema.size();
        for (const auto& [table, columns] : templateSchema) {
            const auto found = schema.find(table);
            matches = matches && found != schema.end() &&
                      std::includes(found->second.begin(), found->second.end(), columns.begin(), columns.end());
        }
        benchmark::DoNotOptimize(matches);
        std::set<std::string> names;
        sqlite3_stmt* master = db.get("select name from sqlite_master where type in ('table', 'index');");
        while (sqlite3_step(master) == SQLITE_ROW)
            names.insert(column(master, 0));
        Raw::done(master);
        benchmark::DoNotOptimize(names.count("idx_own"));
        if (rawInt(db, "select exists(select 1 from msg where from_uid=0 and read=-2);") != 0)
            sqlite3_exec(db.db, "update msg set read=-1 where from_uid=0 and read=-2;", nullptr, nullptr, nullptr);
        if (rawInt(db, "select exists(select 1 from file where offline=0 and finished in (10,11,21));") != 0)
            sqlite3_exec(db.db,
                         "update file set finished=case finished when 21 then 22 else 12 end, "
                         "error_type=-103 where offline=0 and finished in (10,11,21);",
                         nullptr, nullptr, nullptr);
        sqlite3_stmt* rooms = db.get("select id, type, active, sync_time from room where type<>?;");
        sqlite3_bind_int(rooms, 1, 5);
        std::vector<std::string> ids;
        while (sqlite3_step(rooms) == SQLITE_ROW)
            ids.push_back(column(rooms, 0));
        Raw::done(rooms);
        for (const std::string& id : ids) {
            sqlite3_stmt* stat = db.get("select * from roomstat where id=?");
            db.text(stat, 1, id);
            sqlite3_step(stat);
            benchmark::DoNotOptimize(sqlite3_column_int64(stat, 1));
            Raw::done(stat);
        }
    };
    orvanbench::TimeInTurns(state, "msgdb", store, "raw", raw);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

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
                                 reporter.counterOf("BM_Insert/iterations:4", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("newest page of a room", "MsgDB / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_NewestPage", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("page through a room", "MsgDB / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_PageRoom", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("search 1000000 messages", what,
                                 reporter.counterOf("BM_Search/iterations:6", "ratio"), 1.0);
    orvanbench::PrintAgainstGoal("open a chat of 1000000 messages, the store's part", "time",
                                 reporter.counterOf("BM_ChatOpen/0", "big_us") / 1000, 100, " ms");
    orvanbench::PrintAgainstGoal("open a chat of 1000000 against one of 10000 messages", "time ratio",
                                 reporter.counterOf("BM_ChatOpen/0", "ratio"), 1.3);
    orvanbench::PrintAgainstGoal("message manager on a chat of 1000000 messages, the store's part", "time",
                                 reporter.counterOf("BM_ChatOpen/1", "big_us") / 1000, 300, " ms");
    std::printf("before, the whole count of the room of 1000000 made at each chat open: %.1f ms\n",
                reporter.counterOf("BM_ChatOpen/0", "whole_count_ms"));
    orvanbench::PrintAgainstGoal("open a store of 1000000 messages", what,
                                 reporter.counterOf("BM_Open", "ratio"), 1.3);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
