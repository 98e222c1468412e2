// The message store's backup of 1,000,000 messages while a writer keeps
// storing one message a millisecond, beside raw sqlite3 doing the same job on
// an equal store of its own with its own writer: an online backup into a
// ".part" file made a single file, its integrity check, its flush and its
// rename over the previous copy. The two take turns; each side's writer runs
// during its own backup only. Prints against their goals the time ratio, the
// longest call of the store's writer during its backups (beside raw sqlite3's
// writer, which shows what the machine alone costs a call) and the time of a
// backup with nothing changed since the last one, timed on its own.
#include "core/db/msgdb/MsgDB.h"

#include "bench/InTurns.h"
#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"

#include "sdk/core/manager/imanager.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr int kMessages = 1000000;

using Clock = std::chrono::steady_clock;

std::string g_workDir;

// Messages stored during the benchmark, numbered after the stores' own.
std::atomic<int> g_nextMsg{kMessages};

Orvan::RoomMsg nextOwnMsg()
{
    Orvan::RoomMsg msg = orvanbench::MakeStoreMsg(g_nextMsg++);
    msg.from_uid = 0;
    msg.read = -2;
    return msg;
}

// The store's file and the raw side's equal copy of it, made once before
// either is opened: the store opened the file once (its journal and indexes)
// and closed it, writing its log back, before it was copied.
struct StoreFiles {
    std::string store;
    std::string raw;
};

const StoreFiles& storeFiles()
{
    static const StoreFiles files = [] {
        StoreFiles made{g_workDir + "/1002.db3", g_workDir + "/raw.db3"};
        orvanbench::MakeStore(made.store, kMessages);
        {
            MsgDB shaping;
            shaping.SetTemplateDir(orvanbench::TemplateDir());
            shaping.Open(made.store);
        }
        std::filesystem::copy_file(made.store, made.raw);
        return made;
    }();
    return files;
}

MsgDB& openStore()
{
    static MsgDB db;
    if (!db.IsOpen()) {
        db.SetTemplateDir(orvanbench::TemplateDir());
        db.Open(storeFiles().store);
    }
    return db;
}

// Raw sqlite3 on the raw side's store: its own connection, which stores a
// message and its room's statistics in one transaction, as the store does.
class RawStoreWriter {
public:
    RawStoreWriter() : raw(storeFiles().raw) {}
    void add(const Orvan::RoomMsg& msg)
    {
        sqlite3_step(raw.get("begin;"));
        sqlite3_stmt* insert = raw.get("insert into msg values(?,?,?,?,?,?,?,?,?,?,?);");
        orvanbench::BindMsgRow(insert, msg, msg.read);
        sqlite3_step(insert);
        Raw::done(insert);
        // An own message moves its room's last time only.
        sqlite3_stmt* stat = raw.get("update roomstat set last_time=? where id=?;");
        sqlite3_bind_int64(stat, 1, msg.time);
        Raw::text(stat, 2, msg.room_id);
        sqlite3_step(stat);
        Raw::done(stat);
        sqlite3_step(raw.get("commit;"));
    }

private:
    using Raw = orvanbench::RawStore;
    Raw raw;
};

// Stores one own message a millisecond through store until stopped; the
// longest call in ms.
class Writer {
public:
    explicit Writer(std::function<void(Orvan::RoomMsg&)> store)
        : store(std::move(store)), thread([this] { run(); })
    {}
    ~Writer() { stop(); }
    double stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
        return longestMs;
    }
    int writes() const { return count; }

private:
    void run()
    {
        while (running) {
            Orvan::RoomMsg msg = nextOwnMsg();
            const auto start = Clock::now();
            store(msg);
            const std::chrono::duration<double, std::milli> took = Clock::now() - start;
            longestMs = std::max(longestMs, took.count());
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::function<void(Orvan::RoomMsg&)> store;
    std::atomic<bool> running{true};
    double longestMs = 0;
    int count = 0;
    std::thread thread;
};

// "PRAGMA integrity_check;" of a file on a read-only connection of its own.
bool intact(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* check = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
    }
    sqlite3_finalize(check);
    sqlite3_close(db);
    return ok;
}

bool flush(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return flushed;
}

// Raw sqlite3's backup of source to target: a connection of its own copies
// the file in one step into the ".part" file (no syncing), which is made a
// single file, checked, flushed and renamed over the previous copy.
bool rawBackup(const std::string& source, const std::string& target)
{
    const std::string part = target + ".part";
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool copied =
        sqlite3_open(source.c_str(), &from) == SQLITE_OK && sqlite3_open(part.c_str(), &to) == SQLITE_OK;
    if (copied) {
        sqlite3_exec(to, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        sqlite3_backup_finish(backup);
        copied =
            copied && sqlite3_exec(to, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(to);
    sqlite3_close(from);
    return copied && intact(part) && flush(part) && std::rename(part.c_str(), target.c_str()) == 0;
}

// Each side backs up its own store while its writer stores into it; the
// store's file is changed first, so that it is copied in full.
void BM_BackupWhileWriting(benchmark::State& state)
{
    MsgDB& db = openStore();
    RawStoreWriter raw;
    double longest = 0;
    double rawLongest = 0;
    int writes = 0;
    orvanbench::TimeOwnInTurns(
        state, "msgdb",
        [&] {
            Orvan::RoomMsg changed = nextOwnMsg();
            db.AddMsg(changed);
            Writer writer([&db](Orvan::RoomMsg& msg) { db.AddMsg(msg); });
            const auto start = Clock::now();
            db.BackupDBLocked();
            const auto took = Clock::now() - start;
            longest = std::max(longest, writer.stop());
            writes += writer.writes();
            return took;
        },
        "raw",
        [&] {
            Writer writer([&raw](Orvan::RoomMsg& msg) { raw.add(msg); });
            const auto start = Clock::now();
            const std::string& file = storeFiles().raw;
            const bool done = rawBackup(file, file + ".latestbackup");
            const auto took = Clock::now() - start;
            rawLongest = std::max(rawLongest, writer.stop());
            if (!done)
                state.SkipWithError("raw backup failed");
            return took;
        });
    state.counters["longest_call_ms"] = longest;
    state.counters["raw_longest_call_ms"] = rawLongest;
    state.counters["writes"] = static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BackupWhileWriting)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_StoreBackupUnchanged(benchmark::State& state)
{
    MsgDB& db = openStore();
    db.BackupDBLocked();
    for (auto _ : state)
        db.BackupDBLocked();
}
BENCHMARK(BM_StoreBackupUnchanged)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_workDir = orvanbench::MakeWorkDir("storebackupbench");
    if (g_workDir.empty())
        return 1;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string whileWriting = "BM_BackupWhileWriting/iterations:4";
    const char* const label = "backup of 1000000 messages";
    orvanbench::PrintAgainstGoal(label, "longest store call of a writer during it",
                                 reporter.counterOf(whileWriting, "longest_call_ms"), 50, " ms");
    if (const double raw = reporter.counterOf(whileWriting, "raw_longest_call_ms"))
        std::printf("%s: longest raw sqlite3 call of a writer during its backup %.2f ms\n", label, raw);
    // The store copies in steps and leaves its lock free for a third of the
    // copy, so that its writers get it; raw sqlite3 copies in one step on a
    // connection of its own. The check, the flush and the rename are alike.
    orvanbench::PrintAgainstGoal(label, "MsgDB / raw sqlite3 time ratio",
                                 reporter.counterOf(whileWriting, "ratio"), 1.5);
    // Nothing is copied or checked: no more than a millisecond.
    orvanbench::PrintAgainstGoal("backup with nothing changed since the last", "time",
                                 reporter.time("BM_StoreBackupUnchanged/iterations:20"), 1, " ms");
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
