// Loading a large organisation into the in-memory tree, and search keystrokes
// over it. The load is set against raw sqlite3 inserts of the same rows in one
// transaction, in time (the two taking turns) and in heap: the bytes in use
// while the rows and the loaded store are held; the page of a key that every
// member matches against raw sqlite3 reading the first rows that match. Prints the ratios and times against
// their goals.
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"
#include "core/db/MemoryOrgTree.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 100000;
constexpr int kGroups = 100;

// Two-character Chinese names from a small syllable set, plus the mobile.
std::vector<Orvan::MemberNameUid> makeMembers()
{
    static const char* chars[] = {"\xE5\xBC\xA0", "\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE8\xB5\xB5",
                                  "\xE5\x88\x98", "\xE9\x99\x88", "\xE6\x9D\xA8", "\xE9\xBB\x84"};
    std::vector<Orvan::MemberNameUid> rows(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        rows[i].id = static_cast<uint64_t>(i + 1);
        rows[i].uid = static_cast<unsigned>(100000 + i);
        rows[i].name = std::string(chars[i % 8]) + chars[(i / 8) % 8] + std::to_string(i % 97);
        rows[i].mobile = "138" + std::to_string(10000000 + i);
    }
    return rows;
}

void loadTree(const std::vector<Orvan::MemberNameUid>& rows, MemoryOrgTree& tree)
{
    tree.SetOrgId(1);
    tree.SetRoot({1, "root", 0, 0});
    for (unsigned g = 2; g <= kGroups; ++g)
        tree.AddGroup({g, "group" + std::to_string(g), 0, 0}, 1);
    for (size_t i = 0; i < rows.size(); ++i)
        tree.AddMember(rows[i], 1 + static_cast<unsigned>(i % kGroups));
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap taken by the rows and the store that load(rows, store) fills.
template <class Store, class Load> double heapMegabytes(Load load)
{
    const size_t before = heapInUse();
    const auto rows = makeMembers();
    Store store;
    load(rows, store);
    return static_cast<double>(heapInUse() - before) / (1024.0 * 1024.0);
}

// An in-memory database with the rows inserted in one transaction.
struct RawStore {
    ~RawStore() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

void rawInsert(const std::vector<Orvan::MemberNameUid>& rows, RawStore& store)
{
    sqlite3_open(":memory:", &store.db);
    sqlite3* db = store.db;
    sqlite3_exec(db,
                 "create table orgmember(id integer primary key, name text, uid integer, mobile text);"
                 "create table group_member(grpid integer, mid integer);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
    sqlite3_stmt* member = nullptr;
    sqlite3_stmt* link = nullptr;
    sqlite3_prepare_v2(db, "insert into orgmember values(?,?,?,?);", -1, &member, nullptr);
    sqlite3_prepare_v2(db, "insert into group_member values(?,?);", -1, &link, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        sqlite3_bind_int64(member, 1, static_cast<sqlite3_int64>(rows[i].id));
        sqlite3_bind_text(member, 2, rows[i].name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(member, 3, rows[i].uid);
        sqlite3_bind_text(member, 4, rows[i].mobile.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(member);
        sqlite3_reset(member);
        sqlite3_bind_int(link, 1, 1 + static_cast<int>(i % kGroups));
        sqlite3_bind_int64(link, 2, static_cast<sqlite3_int64>(rows[i].id));
        sqlite3_step(link);
        sqlite3_reset(link);
    }
    sqlite3_finalize(member);
    sqlite3_finalize(link);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
}

// The tree and raw sqlite3 take turns loading the same rows; each side's heap
// is measured once, on its own.
void BM_Load(benchmark::State& state)
{
    state.counters["tree_heap_MB"] = heapMegabytes<MemoryOrgTree>(loadTree);
    state.counters["raw_heap_MB"] = heapMegabytes<RawStore>(rawInsert);
    const auto rows = makeMembers();
    orvanbench::TimeInTurns(
        state, "tree",
        [&] {
            MemoryOrgTree tree;
            loadTree(rows, tree);
            benchmark::DoNotOptimize(tree.HasMember(kMembers));
        },
        "raw",
        [&] {
            RawStore store;
            rawInsert(rows, store);
        });
    state.SetItemsProcessed(state.iterations() * kMembers * 2);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Keystrokes of the search box: pinyin initials, full pinyin, a character of
// the names, a mobile number.
const char* const kQueries[] = {"zw", "zhang", "\xE7\x8E\x8B", "1381000"};

// The search box lists a page of rows: it asks for one more than fits.
constexpr size_t kPageAsked = 21;

void searchKeystroke(benchmark::State& state, size_t most)
{
    const auto rows = makeMembers();
    MemoryOrgTree tree;
    loadTree(rows, tree);
    const std::string query = kQueries[state.range(0)];
    size_t found = 0;
    for (auto _ : state)
        found = tree.SearchMembers(query, most).size();
    state.counters["found"] = static_cast<double>(found);
}

void BM_SearchKeystroke(benchmark::State& state)
{
    searchKeystroke(state, SIZE_MAX);
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokePage(benchmark::State& state)
{
    searchKeystroke(state, kPageAsked);
}
BENCHMARK(BM_SearchKeystrokePage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The key that every member's mobile number holds, a page of it, set against
// raw sqlite3 reading the first page of rows whose number holds it.
constexpr int kEveryoneQuery = 3;

void BM_SearchEveryonePage(benchmark::State& state)
{
    const auto rows = makeMembers();
    MemoryOrgTree tree;
    loadTree(rows, tree);
    RawStore store;
    rawInsert(rows, store);
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(store.db,
                       "select id, name, uid, mobile from orgmember where instr(mobile, ?1) > 0 limit ?2;",
                       -1, &page, nullptr);
    const std::string query = kQueries[kEveryoneQuery];
    size_t found = 0;
    size_t rawFound = 0;
    orvanbench::TimeInTurns(
        state, "tree", [&] { found = tree.SearchMembers(query, kPageAsked).size(); }, "raw",
        [&] {
            std::vector<Orvan::MemberNameUid> records;
            sqlite3_bind_text(page, 1, query.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(page, 2, static_cast<sqlite3_int64>(kPageAsked));
            while (sqlite3_step(page) == SQLITE_ROW) {
                Orvan::MemberNameUid record;
                record.id = static_cast<uint64_t>(sqlite3_column_int64(page, 0));
                record.name = reinterpret_cast<const char*>(sqlite3_column_text(page, 1));
                record.uid = static_cast<unsigned>(sqlite3_column_int64(page, 2));
                record.mobile = reinterpret_cast<const char*>(sqlite3_column_text(page, 3));
                records.push_back(std::move(record));
            }
            sqlite3_reset(page);
            rawFound = records.size();
        });
    sqlite3_finalize(page);
    state.counters["found"] = static_cast<double>(found);
    state.counters["raw_found"] = static_cast<double>(rawFound);
}
BENCHMARK(BM_SearchEveryonePage)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const load = "load 100000 members";
    const double rawHeap = reporter.counterOf("BM_Load", "raw_heap_MB");
    orvanbench::PrintAgainstGoal(load, "tree / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_Load", "ratio"), 1.5);
    orvanbench::PrintAgainstGoal(load, "tree / raw sqlite3 heap ratio",
                                 rawHeap > 0 ? reporter.counterOf("BM_Load", "tree_heap_MB") / rawHeap : 0,
                                 2.0);
    for (int i = 0; i < 4; ++i) {
        const std::string label = std::string("search keystroke \"") + kQueries[i] + "\" over 100000 members";
        orvanbench::PrintAgainstGoal(label.c_str(), "time",
                                     reporter.time("BM_SearchKeystroke/" + std::to_string(i)), 10.0, " ms");
        orvanbench::PrintAgainstGoal((label + ", a page").c_str(), "time",
                                     reporter.time("BM_SearchKeystrokePage/" + std::to_string(i)), 10.0,
                                     " ms");
    }
    const std::string everyone = std::string("a page of the key every mobile number holds, \"") +
                                 kQueries[kEveryoneQuery] + "\", over 100000 members";
    orvanbench::PrintAgainstGoal(everyone.c_str(), "tree / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_SearchEveryonePage/min_time:1.000", "ratio"), 1.2);
    benchmark::Shutdown();
    return 0;
}
