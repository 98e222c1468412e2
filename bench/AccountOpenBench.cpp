// Signing in to an account whose message store holds 10,000 or 1,000,000
// messages (the two taking turns), after the last session closed it cleanly: the account's
// databases open, the room list is read and the newest page of the busiest
// room (every room holds an equal share; the one at the top of the list).
// Warm: the files stay in the page cache. Cold: the account's files and the
// templates are dropped from it first (flushed, then POSIX_FADV_DONTNEED).
// Prints each time and the 1,000,000 / 10,000 ratio beside its goal.
#include "core/db/OrvanDataModel.h"

#include "bench/MsgStoreData.h"
#include "bench/InTurns.h"
#include "bench/RatioReporter.h"

#include "sdk/core/manager/imanager.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPageSize = 20;
constexpr const char* kAccount = "139";

std::string g_workDir;

std::string baseFolder(int size)
{
    return g_workDir + "/" + std::to_string(size);
}

// The documents folder of each size's data model.
template <int Size> std::string documentsOf()
{
    return baseFolder(Size);
}

OSUserPathsApi::PathFn documentsFunction(int size)
{
    switch (size) {
    case 10000:
        return &documentsOf<10000>;
    default:
        return &documentsOf<1000000>;
    }
}

struct Account {
    OSUserPathsApi paths;
    std::unique_ptr<OrvanDataModel> model;
};

// One data model per size, its account's message store made once.
Account& account(int size)
{
    static std::map<int, Account> accounts;
    Account& found = accounts[size];
    if (found.model)
        return found;
    const std::string folder = baseFolder(size) + "/Orvan/" + kAccount;
    std::filesystem::create_directories(folder);
    orvanbench::MakeStore(folder + "/1002.db3", size);
    found.paths.documents = documentsFunction(size);
    found.model = std::make_unique<OrvanDataModel>(found.paths);
    found.model->SetTemplateDir(orvanbench::TemplateDir());
    found.model->Init("Orvan");
    return found;
}

void dropFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Every file of the size's folder and of the template folder leaves the page cache.
void dropFromCache(int size)
{
    for (const std::string& root : {baseFolder(size), orvanbench::TemplateDir()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file())
                dropFile(entry.path().string());
        }
    }
}

// Open to usable: databases, room list, newest page of the busiest room.
size_t openToUsable(OrvanDataModel& model)
{
    if (!model.SetAccount(kAccount))
        return 0;
    const std::vector<Orvan::RoomInfo> rooms = model.GetMsgDB().GetRoomList();
    if (rooms.empty())
        return 0;
    std::vector<Orvan::RoomMsg> page;
    model.GetMsgDB().GetMsgsOlderThanTime(rooms.front().id, kPageSize, 0, page);
    return page.size();
}

// One signing-in of the account of that size, timed: the account closed
// cleanly before, and, cold, its files dropped from the page cache.
std::chrono::steady_clock::duration timedOpen(int size, bool cold, size_t& rows)
{
    OrvanDataModel& model = *account(size).model;
    model.CloseAccount();
    if (cold)
        dropFromCache(size);
    const auto start = std::chrono::steady_clock::now();
    rows = openToUsable(model);
    return std::chrono::steady_clock::now() - start;
}

// The accounts of 1,000,000 and of 10,000 messages take turns.
void BM_AccountOpenTurns(benchmark::State& state, bool cold)
{
    size_t rows = 0;
    for (const int size : {1000000, 10000})
        openToUsable(*account(size).model); // the sessions before, ended cleanly by the turns
    orvanbench::TimeOwnInTurns(
        state, "m1000000", [&] { return timedOpen(1000000, cold, rows); }, "m10000",
        [&] { return timedOpen(10000, cold, rows); });
    for (const int size : {1000000, 10000})
        account(size).model->CloseAccount();
    state.counters["page"] = static_cast<double>(rows);
}

std::string benchName(bool cold)
{
    return std::string("BM_AccountOpen/") + (cold ? "cold" : "warm");
}

void registerAll()
{
    for (const bool cold : {false, true}) {
        benchmark::RegisterBenchmark(benchName(cold).c_str(),
                                     [cold](benchmark::State& state) { BM_AccountOpenTurns(state, cold); })
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
}

// The name the reporter keeps for a benchmark with fixed iterations.
std::string reported(bool cold)
{
    return benchName(cold) + "/iterations:3";
}

} // namespace

int main(int argc, char** argv)
{
    g_workDir = orvanbench::MakeWorkDir("accountopenbench");
    if (g_workDir.empty())
        return 1;
    registerAll();
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const bool cold : {false, true}) {
        const std::string name = reported(cold);
        for (const int size : {10000, 1000000}) {
            const std::string key = "m" + std::to_string(size) + "_us";
            if (const double us = reporter.counterOf(name, key))
                std::printf("account open, %d messages, %s: %.1f ms\n", size, cold ? "cold" : "warm", us / 1000);
        }
        const std::string label = std::string("account open ") + (cold ? "cold" : "warm");
        orvanbench::PrintAgainstGoal(label.c_str(), "1000000 / 10000 messages time ratio",
                                     reporter.counterOf(name, "ratio"), 1.5);
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(g_workDir);
    return 0;
}
