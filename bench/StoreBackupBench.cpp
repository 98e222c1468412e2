// The message store's backup of 1,000,000 messages while a writer keeps
// storing one message a millisecond: the longest time one of its calls took
// during the backup, and the backup's time beside raw sqlite3 copying the same
// file with its online backup in one step. A backup with nothing changed since
// the last one is timed on its own.
#include "core/db/msgdb/MsgDB.h"

#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"

#include "sdk/core/manager/imanager.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int kMessages = 1000000;

using Clock = std::chrono::steady_clock;

std::string g_workDir;

std::string store()
{
    static std::string file;
    if (file.empty()) {
        file = g_workDir + "/1002.db3";
        orvanbench::MakeStore(file, kMessages);
    }
    return file;
}

MsgDB& openStore()
{
    static MsgDB db;
    if (!db.IsOpen()) {
        db.SetTemplateDir(orvanbench::TemplateDir());
        db.Open(store());
    }
    return db;
}

// Stores one own message a millisecond until stopped; the longest call in ms.
class Writer {
public:
    explicit Writer(MsgDB& db) : db(db), thread([this] { run(); }) {}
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
            Orvan::RoomMsg msg = orvanbench::MakeStoreMsg(kMessages + next++);
            msg.from_uid = 0;
            msg.read = -2;
            const auto start = Clock::now();
            db.AddMsg(msg);
            const std::chrono::duration<double, std::milli> took = Clock::now() - start;
            longestMs = std::max(longestMs, took.count());
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    MsgDB& db;
    std::atomic<bool> running{true};
    double longestMs = 0;
    int count = 0;
    static inline int next = 0;
    std::thread thread;
};

void BM_StoreBackupWhileWriting(benchmark::State& state)
{
    MsgDB& db = openStore();
    double longest = 0;
    int writes = 0;
    for (auto _ : state) {
        // Changed since the last backup, which is therefore copied in full.
        Orvan::RoomMsg changed =
            orvanbench::MakeStoreMsg(2 * kMessages + static_cast<int>(state.iterations()));
        db.AddMsg(changed);
        Writer writer(db);
        const auto start = Clock::now();
        db.BackupDBLocked();
        const std::chrono::duration<double> took = Clock::now() - start;
        longest = writer.stop();
        writes = writer.writes();
        state.SetIterationTime(took.count());
    }
    state.counters["longest_call_ms"] = longest;
    state.counters["writes"] = writes;
}
BENCHMARK(BM_StoreBackupWhileWriting)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StoreBackupUnchanged(benchmark::State& state)
{
    MsgDB& db = openStore();
    db.BackupDBLocked();
    for (auto _ : state)
        db.BackupDBLocked();
}
BENCHMARK(BM_StoreBackupUnchanged)->Iterations(1)->Unit(benchmark::kMillisecond);

// Raw sqlite3: the same file copied by its online backup in one step.
void BM_RawBackup(benchmark::State& state)
{
    const std::string source = store();
    const std::string target = g_workDir + "/raw.latestbackup";
    for (auto _ : state) {
        std::filesystem::remove(target);
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        sqlite3_open(source.c_str(), &from);
        sqlite3_open(target.c_str(), &to);
        sqlite3_exec(to, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        sqlite3_close(to);
        sqlite3_close(from);
    }
}
BENCHMARK(BM_RawBackup)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_workDir = orvanbench::MakeWorkDir("storebackupbench");
    if (g_workDir.empty())
        return 1;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string whileWriting = "BM_StoreBackupWhileWriting/iterations:1/manual_time";
    orvanbench::PrintAgainstGoal("backup of 1000000 messages", "longest store call of a writer during it",
                                 reporter.counterOf(whileWriting, "longest_call_ms"), 50, " ms");
    if (const double ratio = reporter.ratio(whileWriting, "BM_RawBackup/iterations:1"))
        std::printf(
            "backup of 1000000 messages: MsgDB / raw sqlite3 one-step online backup time ratio %.2f\n",
            ratio);
    if (const double ms = reporter.time("BM_StoreBackupUnchanged/iterations:1"))
        std::printf("backup with nothing changed since the last: %.2f ms\n", ms);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
