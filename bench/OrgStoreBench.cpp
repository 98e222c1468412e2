// The user database storing an organisation as the first sign-in does (the
// structure reply of 10,000 and of 100,000 members in about one department per
// fifty people), and loading the stored organisation into the in-memory tree
// as every sign-in does, set against raw sqlite3 reading the same rows and
// loading them into an in-memory database. Prints the 100,000 store time, its
// ratio to the 10,000 store (linear: at most 12) and the load ratio.
#include "core/db/UserDB.h"

#include "bench/InTurns.h"
#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"
#include "testing/company/LargeCompany.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned kOrgId = 100;
constexpr unsigned kRoot = 1000;
constexpr int kSmallMembers = 10000;
constexpr int kLoadMembers = 100000;

std::string g_workDir;

using Children = std::map<unsigned, std::vector<const ovtest::CompanyDepartment*>>;
using Members = std::map<unsigned, std::vector<CMSData::member_t>>;

// The group's members and, depth first, its child groups.
void fillGroup(CMSData::group_t& group, const Children& children, Members& members)
{
    group.members = std::move(members[group.grpid]);
    const auto below = children.find(group.grpid);
    if (below == children.end())
        return;
    for (const ovtest::CompanyDepartment* d : below->second) {
        group.children.emplace_back();
        CMSData::group_t& child = group.children.back();
        child.grpid = d->grpid;
        child.pid = d->parent;
        child.name = d->name;
        fillGroup(child, children, members);
    }
}

// The structure reply's organisation: the company below the root group.
CMSData::org_t makeOrg(int count)
{
    const ovtest::LargeCompany company(count, kRoot, kRoot + 1, 100001);
    Children children;
    for (const ovtest::CompanyDepartment& d : company.departments())
        children[d.parent].push_back(&d);
    Members members;
    for (int i = 0; i < count; ++i) {
        const ovtest::CompanyPerson p = company.person(i);
        CMSData::member_t m;
        m.mid = static_cast<uint32_t>(i + 1);
        m.orgid = kOrgId;
        m.mobile = p.mobile;
        m.name = p.name;
        m.sex = p.sex;
        m.position = p.position;
        m.open_mobile = 1;
        m.uid = p.uid;
        m.udata_realname = p.name;
        m.udata_sex = p.sex;
        members[p.grpid].push_back(m);
    }
    CMSData::org_t org;
    org.orgid = kOrgId;
    org.grpid = kRoot;
    org.name = "company";
    org.version = 1;
    org.group.grpid = kRoot;
    org.group.name = "company";
    fillGroup(org.group, children, members);
    return org;
}

std::string freshUserDB(const std::string& name)
{
    const std::string file = g_workDir + "/" + name;
    std::filesystem::remove(file);
    std::filesystem::copy_file(orvanbench::TemplateDir() + "/" + UserDB::kTemplateFile, file);
    return file;
}

// A fresh file made and opened untimed, then the organisation stored: the
// time of the store.
std::chrono::steady_clock::duration timedStore(const CMSData::org_t& org)
{
    UserDB db;
    db.SetTemplateDir(orvanbench::TemplateDir());
    db.Open(freshUserDB("store.db3"));
    const auto start = std::chrono::steady_clock::now();
    db.SaveOrgStruct(org);
    return std::chrono::steady_clock::now() - start;
}

// A store of 100,000 and one of 10,000 in turns, so that a slower spell of
// the machine weighs on both sizes alike.
void BM_OrgStoreTurns(benchmark::State& state)
{
    const CMSData::org_t small = makeOrg(kSmallMembers);
    const CMSData::org_t large = makeOrg(kLoadMembers);
    orvanbench::TimeOwnInTurns(
        state, "large", [&] { return timedStore(large); }, "small", [&] { return timedStore(small); });
}
BENCHMARK(BM_OrgStoreTurns)->Unit(benchmark::kMillisecond)->Iterations(5);

// The organisation of 100,000 stored once through the store.
std::string loadStore()
{
    static std::string file;
    if (file.empty()) {
        file = freshUserDB("load.db3");
        UserDB db;
        db.SetTemplateDir(orvanbench::TemplateDir());
        db.Open(file);
        db.SaveOrgStruct(makeOrg(kLoadMembers));
    }
    return file;
}

std::string text(sqlite3_stmt* s, int i)
{
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// Raw sqlite3: each group's row, members and children read depth first in one
// read transaction with statements prepared once, the rows loaded into an
// in-memory database with the lookups the tree answers: a member by id and
// by user id, the members of a group.
void rawLoad(sqlite3* file)
{
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    sqlite3_exec(memory,
                 "create table grp(id integer primary key, parent integer, name text);"
                 "create table member(id integer, grpid integer, name text, uid integer, mobile text);"
                 "create index member_id on member(id);"
                 "create index member_uid on member(uid);"
                 "create index member_grpid on member(grpid);"
                 "begin;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *group = nullptr, *members = nullptr, *children = nullptr, *addGroup = nullptr,
                 *addMember = nullptr;
    sqlite3_prepare_v2(file, "select parent, name, location, topmost from orggroup where id=?;", -1, &group,
                       nullptr);
    sqlite3_prepare_v2(file,
                       "select id, name, uid, mobile from orgmember where id in "
                       "(select mid from group_member where grpid=?);",
                       -1, &members, nullptr);
    sqlite3_prepare_v2(file, "select id from orggroup where parent=?;", -1, &children, nullptr);
    sqlite3_prepare_v2(memory, "insert into grp values(?,?,?);", -1, &addGroup, nullptr);
    sqlite3_prepare_v2(memory, "insert into member values(?,?,?,?,?);", -1, &addMember, nullptr);
    sqlite3_exec(file, "begin;", nullptr, nullptr, nullptr);
    std::vector<sqlite3_int64> pending{kRoot};
    while (!pending.empty()) {
        const sqlite3_int64 id = pending.back();
        pending.pop_back();
        sqlite3_bind_int64(group, 1, id);
        if (sqlite3_step(group) == SQLITE_ROW) {
            sqlite3_bind_int64(addGroup, 1, id);
            sqlite3_bind_int64(addGroup, 2, sqlite3_column_int64(group, 0));
            sqlite3_bind_text(addGroup, 3, text(group, 1).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(addGroup);
            sqlite3_reset(addGroup);
        }
        sqlite3_reset(group);
        sqlite3_bind_int64(members, 1, id);
        while (sqlite3_step(members) == SQLITE_ROW) {
            sqlite3_bind_int64(addMember, 1, sqlite3_column_int64(members, 0));
            sqlite3_bind_int64(addMember, 2, id);
            sqlite3_bind_text(addMember, 3, text(members, 1).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(addMember, 4, sqlite3_column_int64(members, 2));
            sqlite3_bind_text(addMember, 5, text(members, 3).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(addMember);
            sqlite3_reset(addMember);
        }
        sqlite3_reset(members);
        sqlite3_bind_int64(children, 1, id);
        while (sqlite3_step(children) == SQLITE_ROW)
            pending.push_back(sqlite3_column_int64(children, 0));
        sqlite3_reset(children);
    }
    sqlite3_exec(file, "commit;", nullptr, nullptr, nullptr);
    for (sqlite3_stmt* s : {group, members, children, addGroup, addMember})
        sqlite3_finalize(s);
    sqlite3_exec(memory, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(memory);
}

// As a sign-in: the file opened untimed, then the trees loaded into a store
// that holds none.
std::chrono::steady_clock::duration timedTreeLoad()
{
    auto db = std::make_unique<UserDB>();
    db->SetTemplateDir(orvanbench::TemplateDir());
    db->Open(loadStore());
    const auto start = std::chrono::steady_clock::now();
    db->LoadFriendList();
    const auto took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(db->SearchForMembers("zw").size());
    return took;
}

// Opened afresh as well: both read through an empty page cache of their own.
std::chrono::steady_clock::duration timedRawLoad()
{
    sqlite3* file = nullptr;
    sqlite3_open(loadStore().c_str(), &file);
    const auto start = std::chrono::steady_clock::now();
    rawLoad(file);
    const auto took = std::chrono::steady_clock::now() - start;
    sqlite3_close(file);
    return took;
}

// The tree and raw sqlite3 load in turns.
void BM_OrgLoadTurns(benchmark::State& state)
{
    orvanbench::TimeOwnInTurns(state, "tree", timedTreeLoad, "raw", timedRawLoad);
}
BENCHMARK(BM_OrgLoadTurns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_workDir = orvanbench::MakeWorkDir("orgstorebench");
    if (g_workDir.empty())
        return 1;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string turns = "BM_OrgStoreTurns/iterations:5";
    orvanbench::PrintAgainstGoal("store an organisation of 100000 members", "time",
                                 reporter.counterOf(turns, "large_us") / 1e6, 5.0, " s");
    orvanbench::PrintAgainstGoal("store 100000 against 10000 members", "time ratio",
                                 reporter.counterOf(turns, "ratio"), 12.0);
    orvanbench::PrintAgainstGoal("load the stored organisation of 100000 members",
                                 "tree / raw sqlite3 time ratio",
                                 reporter.counterOf("BM_OrgLoadTurns", "ratio"), 1.5);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
