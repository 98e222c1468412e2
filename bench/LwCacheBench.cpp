// The work-collaboration cache saving one pull page (works with their
// attributes, then personal attributes, in one transaction) against raw sqlite3
// running the same statements in one transaction with each statement prepared
// once, the two taking turns; prints the time ratio against its goal at the end.
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/cache/lw_records.h"

#include "bench/InTurns.h"
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times the save of a page only: each turn first builds its page of new works in memory, then
// starts the clock, so that making the data stays out of the ratio. The two sides count their work
// ids separately but both from 1, so the nth turn of each writes the same rows, each into its own
// file below g_workDir. RawCache lets a CLWDatabase create its tables before it opens the file
// itself. main has to set g_workDir before the benchmarks run, and can read the ratio from the
// reporter only after them.
constexpr int kWorks = 2000;
// Counts the title and the content too, so it must be at least 2; the rest, here 4, are members.
constexpr int kAttributesPerWork = 6;

std::string g_workDir;

ov::litework::AttributePtr attribute(int64_t workid, int attrid, int64_t slaveid, const std::string& text)
{
    ov::litework::AttributePtr made(new ov::litework::CAttribute());
    made->set_cateid(workid);
    made->set_attrid(attrid);
    made->set_masterid(workid);
    made->set_slaveid(slaveid);
    made->set_strval(text.c_str());
    made->set_ctime(1765000000000 + workid);
    made->set_mtime(1765000000000 + workid);
    return made;
}

// One pull page: a title, a content document and members per work.
std::vector<ov::litework::work_record> pullPage(int64_t first)
{
    // The page covers the ids first to first + kWorks - 1, so a caller that adds kWorks to first
    // gets works not saved before: 1 to 2000, then 2001 to 4000.
    std::vector<ov::litework::work_record> works(kWorks);
    for (int i = 0; i < kWorks; ++i) {
        ov::litework::work_record& work = works[i];
        work.workid = first + i;
        work.type = i % 3;
        work.ctime = work.mtime = 1765000000000 + i;
        work.attributes.push_back(attribute(work.workid, 101, 0, "Weekly report " + std::to_string(i)));
        work.attributes.push_back(
            attribute(work.workid, 102, 0, "{\"html\":\"<p>Done: review, plan and tests of part " +
                                               std::to_string(i) + "</p>\",\"summary\":\"Done\"}"));
        // Members share attrid 104 and differ by slaveid, here 10000 to 10003, which keeps their
        // rows apart within a work.
        for (int m = 0; m < kAttributesPerWork - 2; ++m) {
            work.attributes.push_back(attribute(work.workid, 104, 10000 + m, "Member " + std::to_string(m)));
        }
    }
    return works;
}

// Removing a file that is not there is no error, so this serves the first run as well as later
// ones, when the benchmark function starts again with ids from 1.
std::string freshFile(const char* name)
{
    const std::string file = g_workDir + "/" + name;
    std::filesystem::remove(file);
    return file;
}

void bindAttribute(sqlite3_stmt* insert, const ov::litework::IAttribute& a)
{
    sqlite3_bind_int64(insert, 1, a.cateid());
    sqlite3_bind_int(insert, 2, static_cast<int>(a.attrid()));
    sqlite3_bind_int64(insert, 3, a.masterid());
    sqlite3_bind_int64(insert, 4, a.slaveid());
    sqlite3_bind_int64(insert, 5, a.value());
    // SQLITE_TRANSIENT makes sqlite3 take its own copy of the text, and -1 makes it read up to the
    // terminating zero.
    sqlite3_bind_text(insert, 6, a.strval(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 7, a.ctime());
    sqlite3_bind_int64(insert, 8, a.mtime());
    sqlite3_step(insert);
    // A statement must be reset before it can be bound again. The reset keeps the old bindings,
    // which does no harm as the next call sets all eight parameters.
    sqlite3_reset(insert);
}

// Raw sqlite3 on a file of the cache's layout, each statement prepared once.
struct RawCache {
    RawCache()
    {
        {
            // Lives in a block of its own, so that this object is destroyed before the raw
            // connection opens the same file.
            ov::litework::CLWDatabase layout;
            layout.reopen(freshFile("raw.db3"));
        }
        sqlite3_open((g_workDir + "/raw.db3").c_str(), &db);
        sqlite3_prepare_v2(db, "replace into work (workid, type, status, ctime, mtime) values(?, ?, ?, ?, ?)",
                           -1, &work, nullptr);
        sqlite3_prepare_v2(db,
                           "replace into attributes (cateid, attrid, masterid, slaveid, value, strval, ctime, "
                           "mtime ) values (?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
    }
    ~RawCache()
    {
        // Both statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while
        // one is left. Finalizing a null statement does nothing.
        sqlite3_finalize(work);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    RawCache(const RawCache&) = delete;
    RawCache& operator=(const RawCache&) = delete;

    void save(const std::vector<ov::litework::work_record>& works, const ov::litework::IAttribute& personal)
    {
        // One transaction for the whole page means one commit for 14,001 rows: 2,000 works, 12,000
        // attributes and the personal one. Without it each statement would commit by itself.
        sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        for (const ov::litework::work_record& w : works) {
            sqlite3_bind_int64(work, 1, w.workid);
            sqlite3_bind_int64(work, 2, w.type);
            sqlite3_bind_int64(work, 3, w.status);
            sqlite3_bind_int64(work, 4, w.ctime);
            sqlite3_bind_int64(work, 5, w.mtime);
            sqlite3_step(work);
            sqlite3_reset(work);
            for (const ov::litework::AttributePtr& a : w.attributes)
                bindAttribute(insert, *a);
        }
        bindAttribute(insert, personal);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* work = nullptr;
    sqlite3_stmt* insert = nullptr;
};

// The cache and raw sqlite3 take turns, each on its own file, saving pages of
// new works made untimed.
void BM_SaveWorkPull(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    ov::litework::CLWDatabase cache;
    cache.reopen(freshFile("ours.db3"));
    RawCache raw;
    int64_t first = 1;
    int64_t rawFirst = 1;
    const auto ours = [&] {
        const std::vector<ov::litework::work_record> works = pullPage(first);
        // The slaveid is the page's first id, so each page brings a personal attribute with new
        // values: 1, then 2001.
        const std::vector<ov::litework::AttributePtr> personal = {attribute(77, 301, first, "")};
        first += kWorks;
        const auto start = Clock::now();
        cache.save_work_pull(works, {}, personal);
        // The elapsed time is taken before the page's vectors are destroyed, so freeing them is
        // not counted.
        return Clock::now() - start;
    };
    const auto rawSave = [&] {
        const std::vector<ov::litework::work_record> works = pullPage(rawFirst);
        const ov::litework::AttributePtr personal = attribute(77, 301, rawFirst, "");
        rawFirst += kWorks;
        const auto start = Clock::now();
        raw.save(works, *personal);
        return Clock::now() - start;
    };
    orvanbench::TimeOwnInTurns(state, "cache", ours, "raw", rawSave);
}
BENCHMARK(BM_SaveWorkPull)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = "/tmp/lwcachebench.XXXXXX";
    // mkdtemp writes the name it chose over the X's in place, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data()))
        return 1;
    g_workDir = pattern;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string label = "save a pull of " + std::to_string(kWorks) + " works, cache against raw sqlite3";
    // The lookup goes by the registered name, which has no suffix here because the registration
    // sets neither arguments nor iterations.
    orvanbench::PrintAgainstGoal(label.c_str(), "time ratio",
                                 reporter.counterOf("BM_SaveWorkPull", "ratio"), 1.3);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
