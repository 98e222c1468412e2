// Strategy 2 of the migration on one account of 1,000,000 messages in 2,000
// bulletin rooms whose identifiers change, its message table without an index
// on room_id, set against raw sqlite3 moving the same messages room by room in
// one transaction with a temporary index. Prints the strategy's time against
// its goal (at most 30 s) and the ratio to raw.
#include "migrate/strategy/CStrategy2.h"

#include "bench/InTurns.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds one account in g_workDir/pristine and copies it to Documents/Orvan before each side's
// run, so that both start from the same unmoved rooms. runStrategy times the call of update()
// alone, while runRaw times everything from opening the message database to closing it. Both
// return their own durations to the benchmark, and main reads the strategy's time and the ratio
// from the reporter afterwards. main must set g_workDir and HOME and make the pristine copies
// before the benchmark runs.
constexpr int kRooms = 2000;
// Should be a multiple of kRooms: the room of a message comes from an integer division by messages
// per room, and a remainder would put the last messages in rooms that do not exist.
constexpr int kMessages = 1000000;

std::string g_workDir;

std::string accountFolder()
{
    return g_workDir + "/Documents/Orvan/13800000000";
}

bool exec(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    // The SQL runs only if the open succeeded, and sqlite3_exec stops at the first statement that
    // fails. The handle is closed either way, since sqlite3_open can leave one behind even on
    // failure.
    bool ok = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The account's databases at data format 1, as pristine copies beside the work folder.
bool makePristine()
{
    const std::string pristine = g_workDir + "/pristine";
    fs::create_directories(pristine);
    const std::string msgDb = pristine + "/1002.db3";
    const std::string userDb = pristine + "/1001.db3";
    const std::string rooms = std::to_string(kRooms);
    const std::string perRoom = std::to_string(kMessages / kRooms);
    // Rooms get the ids 900001 to 902000. Message i goes to room 900001 + i / 500, so 0 to 499
    // fall in 900001 and 999999 falls in 902000. The ids are computed as integers, but the VARCHAR
    // columns store them as text, which is what runRaw's text bindings match. The inserts share
    // one transaction, so the million rows take one commit.
    return exec(userDb, "CREATE TABLE orgmember (org_id INT, uid INT, name VARCHAR);"
                        "CREATE TABLE organization (id INT, name VARCHAR, root_grpid INT, version INT);"
                        "CREATE TABLE DataFormat (version INT); INSERT INTO DataFormat VALUES (1);") &&
           exec(msgDb, "CREATE TABLE [room] ([id] VARCHAR(32), [name] VARCHAR, [type] INT, [active] INT, "
                       "[topmost] INT,"
                       " CONSTRAINT [sqlite_autoindex_room_1] PRIMARY KEY ([id]));"
                       "CREATE TABLE [msg] ([id] VARCHAR, [room_id] VARCHAR, [body] VARCHAR, [time] INT64);"
                       "CREATE TABLE [friendcard] ([id] INT, [uid] INT, [name] VARCHAR, [path] VARCHAR);"
                       "CREATE TABLE [orgcard] ([id] INT, [uid] INT, [name] VARCHAR, [mobile] VARCHAR, "
                       "[telephone] VARCHAR,"
                       " [position] VARCHAR, [email] VARCHAR, [department] VARCHAR, [icon_path] VARCHAR);"
                       "CREATE TABLE DataFormat (version INT); INSERT INTO DataFormat VALUES (1);"
                       "BEGIN;"
                       "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
                           rooms +
                           ")"
                           " INSERT INTO room SELECT 900000 + i, 'Bulletin ' || i, 3, 1, 0 FROM r;"
                           "WITH RECURSIVE m(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM m WHERE i < " +
                           std::to_string(kMessages - 1) +
                           ")"
                           " INSERT INTO msg SELECT 'm' || i, 900001 + i / " +
                           perRoom +
                           ", 'notice number ' || i, i FROM m;"
                           "COMMIT;");
}

// The pristine account copied in place, untimed.
void freshAccount()
{
    // Clears whatever the run before left, moved rooms included. The pristine copies lie outside
    // this folder and survive.
    fs::remove_all(g_workDir + "/Documents/Orvan");
    fs::create_directories(accountFolder());
    for (const char* name : {"1001.db3", "1002.db3"})
        fs::copy_file(g_workDir + "/pristine/" + name, accountFolder() + "/" + name);
}

Clock::duration runStrategy()
{
    freshAccount();
    CStrategy2 strategy;
    // The same folder name as in accountFolder(), where freshAccount() has just put the databases;
    // the two must stay alike.
    strategy.SetFolderName("Orvan");
    strategy.SetDataVer(2, 1);
    const auto start = Clock::now();
    strategy.update();
    // Taken before the newline is printed, so that output is not counted.
    const auto elapsed = Clock::now() - start;
    // The strategy's texts run together on one line.
    std::printf("\n");
    return elapsed;
}

// Raw sqlite3: the same messages moved room by room through a temporary index.
Clock::duration runRaw()
{
    freshAccount();
    const auto start = Clock::now();
    sqlite3* db = nullptr;
    sqlite3_open((accountFolder() + "/1002.db3").c_str(), &db);
    // Without the index each of the 2,000 updates would scan all 1,000,000 messages. Building and
    // dropping it is part of the measured time.
    sqlite3_exec(db, "BEGIN; CREATE INDEX raw_room ON msg(room_id);", nullptr, nullptr, nullptr);
    sqlite3_stmt* move = nullptr;
    sqlite3_prepare_v2(db, "update msg set room_id = ? where room_id = ?;", -1, &move, nullptr);
    for (int i = 1; i <= kRooms; ++i) {
        const std::string oldId = std::to_string(900000 + i);
        // Room 900001 becomes 900001@bulletin. No new id equals an old one, so a message once
        // moved is not matched by a later update.
        const std::string newId = oldId + "@bulletin";
        sqlite3_bind_text(move, 1, newId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(move, 2, oldId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(move);
        sqlite3_reset(move);
    }
    // Must come before sqlite3_close, which would otherwise refuse to close the connection.
    sqlite3_finalize(move);
    sqlite3_exec(db, "DROP INDEX raw_room; COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return Clock::now() - start;
}

void BM_MigrateRoomMove(benchmark::State& state)
{
    orvanbench::TimeOwnInTurns(state, "strategy", runStrategy, "raw", runRaw);
}
// The fixed count adds "/iterations:1" to the benchmark's name, and main looks the counters up
// under that full name.
BENCHMARK(BM_MigrateRoomMove)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/migrateroommovebench.XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    g_workDir = pattern;
    // The strategy finds the account below <HOME>/Documents/Orvan.
    ::setenv("HOME", g_workDir.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_workDir + "/config").c_str(), 1);
    // Has to succeed before the benchmark runs, as freshAccount() copies these files at the start
    // of each side's run.
    if (!makePristine()) {
        std::fprintf(stderr, "cannot make the account\n");
        return 1;
    }
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string turns = "BM_MigrateRoomMove/iterations:1";
    // The label spells the counts out as text, so it has to be changed together with kMessages and
    // kRooms. The counter is in microseconds: 12,000,000 would print as 12 s against the goal of
    // 30.
    orvanbench::PrintAgainstGoal("strategy 2 on 1000000 messages in 2000 rooms without a room_id index",
                                 "time", reporter.counterOf(turns, "strategy_us") / 1e6, 30.0, " s");
    std::printf("strategy 2 / raw sqlite3 moving the same messages: time ratio %.2f\n",
                reporter.counterOf(turns, "ratio"));
    benchmark::Shutdown();
    fs::remove_all(g_workDir);
    return 0;
}
