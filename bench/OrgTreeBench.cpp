// Loading a large organisation into the in-memory tree, and one search
// keystroke over it; the load is set against raw sqlite3 inserts of the same
// rows in one transaction.
#include "core/db/MemoryOrgTree.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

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

void loadTree(MemoryOrgTree& tree, const std::vector<Orvan::MemberNameUid>& rows)
{
    tree.SetOrgId(1);
    tree.SetRoot({1, "root", 0, 0});
    for (unsigned g = 2; g <= kGroups; ++g)
        tree.AddGroup({g, "group" + std::to_string(g), 0, 0}, 1);
    for (size_t i = 0; i < rows.size(); ++i)
        tree.AddMember(rows[i], 1 + static_cast<unsigned>(i % kGroups));
}

void BM_TreeLoad(benchmark::State& state)
{
    const auto rows = makeMembers();
    for (auto _ : state) {
        MemoryOrgTree tree;
        loadTree(tree, rows);
        benchmark::DoNotOptimize(tree.HasMember(kMembers));
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_TreeLoad)->Unit(benchmark::kMillisecond);

void BM_RawSqliteInsert(benchmark::State& state)
{
    const auto rows = makeMembers();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "create table orgmember(id integer primary key, name text, uid integer, mobile text);"
                         "create table group_member(grpid integer, mid integer);", nullptr, nullptr, nullptr);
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
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond);

// One keystroke of the search box: pinyin initials, then a mobile prefix.
void BM_SearchKeystroke(benchmark::State& state)
{
    const auto rows = makeMembers();
    MemoryOrgTree tree;
    loadTree(tree, rows);
    const std::string query = state.range(0) == 0 ? "zw" : "1381000";
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.SearchMembers(query).size());
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
