// The GUI program with a company of 100,000 people: the development stack runs
// in this process with the large seed, and each measurement runs the program's
// own start-up (OrvanApp, offscreen) in a child process of this benchmark that
// signs in through the login window and ends the way a logout does (SIGTERM).
// - Quit, then sign in again: from the click on the login button to the main
//   window painted, for an account of 1,000,000 messages and one of 10,000,
//   each after a normal exit, the two taking turns; the ratio and the private
//   memory after sign-in.
// - The first sign-in, not hidden in a warm-up: the organisation received and
//   stored; the private memory after it and after the organisation tab, its
//   department of 20,000 people and the contact picker.
// - The views, in an account whose group room holds 1,000,000 messages beside
//   one of 10,000, with 20,000 photos on disk: the organisation tab, the
//   organisation and its department of 20,000 people, search keystrokes, the
//   contact picker on that department, the chats of both rooms, the message
//   manager on the big one while its chat is open, 40 older pages, steps of a
//   history search of 10,000 hits, and the private memory after the searches
//   and after the pages.
// Prints each figure against its goal.
#include "bench/InTurns.h"
#include "bench/MsgStoreData.h"
#include "bench/RatioReporter.h"
#include "bench/ScaleChild.h"

#include "testing/TempDir.h"
#include "testing/devserver/DevLargeSeed.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = orvanbench::ScaleChild::kMembers;
constexpr int kBigStore = 1000000;
constexpr int kSmallStore = 10000;
// The views' account: the history is one room of 1,000,000 messages, beside
// a room of 10,000.
constexpr int kRoomMessages = 1000000;
constexpr int kSmallRoomMessages = 10000;

using Results = std::map<std::string, double>;

struct Stack {
    ovtest::TempDir work;
    std::string program;
    std::unique_ptr<devserver::DevServer> server;
    std::map<std::string, std::string> homes; // account -> HOME
};

Stack& stack()
{
    static Stack s;
    return s;
}

std::string storePath(const std::string& home, const std::string& account)
{
    return home + "/Documents/Orvan/" + account + "/1002.db3";
}

// A HOME whose account holds the store, made once.
std::string homeWith(const std::string& account, int messages, int roomMessages)
{
    Stack& s = stack();
    auto found = s.homes.find(account);
    if (found != s.homes.end())
        return found->second;
    const std::string home = s.work.path() + "/home-" + account;
    const std::string store = storePath(home, account);
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    orvanbench::MakeStore(store, messages - roomMessages);
    if (roomMessages > 0) {
        std::vector<uint32_t> senders;
        for (uint32_t i = 0; i < 50; ++i)
            senders.push_back(devserver::LargeSeed::kFirstUid + i);
        orvanbench::AddGroupRoom(store, orvanbench::ScaleChild::kBigRoom, "全员交流群", roomMessages,
                                 senders);
        orvanbench::AddGroupRoom(store, orvanbench::ScaleChild::kSmallRoom, "项目小组", kSmallRoomMessages,
                                 senders);
    }
    s.homes[account] = home;
    return home;
}

// The lines "CURVE <seconds> <private MB> <resident MB>" of the last child.
std::vector<std::string> g_curve;

// Runs a child of this program; its results, empty when it failed.
Results runChild(const char* mode, const std::string& account, const std::string& home)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home));
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(xdg);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--scale-child", mode, QString::fromStdString(stack().program),
                 QString::fromStdString(account), "/noupd"});
    Results results;
    const bool finished = child.waitForFinished(600000);
    const QByteArray output = child.readAllStandardOutput();
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        std::fprintf(stderr, "scale child %s of %s failed (exit %d, %s); it printed:\n%s\n", mode,
                     account.c_str(), child.exitCode(),
                     child.exitStatus() == QProcess::NormalExit ? "normal" : "crashed", output.constData());
        return results;
    }
    g_curve.clear();
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "RESULT")
            results[parts[1].toStdString()] = parts[2].toDouble();
        else if (parts.size() == 4 && parts[0] == "CURVE")
            g_curve.push_back(line.trimmed().mid(6).toStdString());
    }
    return results;
}

// The first sign-in of an account stores the organisation and checks the
// store that no normal exit closed yet; the measured ones come after it.
void warmUp(const std::string& account, const std::string& home)
{
    static std::map<std::string, bool> done;
    if (!done[account])
        runChild(orvanbench::ScaleChild::kSignIn, account, home);
    done[account] = true;
}

// The accounts of 1,000,000 and of 10,000 messages take turns.
void BM_SignInAfterQuit(benchmark::State& state)
{
    struct Side {
        std::string account;
        std::string home;
    };
    const Side big{"13800000001", homeWith("13800000001", kBigStore, 0)};
    const Side small{"13800000002", homeWith("13800000002", kSmallStore, 0)};
    for (const Side& side : {big, small})
        warmUp(side.account, side.home);
    double memory = 0;
    const auto signIn = [&](const Side& side) {
        const Results r = runChild(orvanbench::ScaleChild::kSignIn, side.account, side.home);
        if (!r.count("signin_ms")) {
            state.SkipWithError("the child did not sign in");
            return std::chrono::steady_clock::duration{};
        }
        if (&side == &big)
            memory = r.at("memory_MB");
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(r.at("signin_ms")));
    };
    orvanbench::TimeOwnInTurns(
        state, "m1000000", [&] { return signIn(big); }, "m10000", [&] { return signIn(small); });
    state.counters["memory_MB"] = memory;
}
BENCHMARK(BM_SignInAfterQuit)->Iterations(2)->Unit(benchmark::kMillisecond);

// The results of every first sign-in, whose goals hold for the worst run.
std::vector<Results> g_firstRuns;

// One first sign-in in a HOME of its own that holds only the message store:
// the organisation is received and stored, then the organisation tab, its
// large department and the picker. Its results, empty when it failed.
Results firstSignIn()
{
    static int homes = 0;
    const std::string account = "13800000004";
    const std::string home = stack().work.path() + "/first-" + std::to_string(++homes);
    const std::string store = storePath(home, account);
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    orvanbench::MakeStore(store, kSmallStore);
    Results r = runChild(orvanbench::ScaleChild::kFirstSignIn, account, home);
    std::filesystem::remove_all(home);
    if (!r.count("memory_after_picker_MB"))
        r.clear();
    return r;
}

// The first sign-in of 100,000 members, timed from the click to the
// organisation stored.
void BM_FirstSignIn(benchmark::State& state)
{
    for (auto _ : state) {
        const Results r = firstSignIn();
        if (r.empty()) {
            state.SkipWithError("the child did not get through the first sign-in");
            break;
        }
        g_firstRuns.push_back(r);
        state.SetIterationTime(r.at("org_stored_ms") / 1000.0);
        for (const char* key :
             {"signin_ms", "memory_MB", "memory_after_picker_MB", "peak_private_MB", "peak_resident_MB"})
            state.counters[key] = r.at(key);
    }
}
BENCHMARK(BM_FirstSignIn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Views(benchmark::State& state)
{
    const std::string account = "13800000003";
    const std::string home = homeWith(account, kBigStore, kRoomMessages);
    warmUp(account, home);
    for (auto _ : state) {
        const Results r = runChild(orvanbench::ScaleChild::kViews, account, home);
        if (!r.count("chat_open_ms")) {
            state.SkipWithError("the child did not get through the views");
            break;
        }
        state.SetIterationTime(r.at("chat_open_ms") / 1000.0);
        for (const auto& [key, value] : r)
            state.counters[key] = value;
    }
}
BENCHMARK(BM_Views)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

bool startStack(int members)
{
    Stack& s = stack();
    s.program = s.work.file("program");
    const QString program = QString::fromStdString(s.program);
    // The build's templates sit in bin/ beside this folder.
    qputenv("ORVAN_TEST_BINARY_DIR",
            QFile::encodeName(QFileInfo(QString::fromStdString(orvanbench::TemplateDir())).path()));
    if (!QDir().mkpath(program + "/config"))
        return false;
    if (!ovtest::copyTemplateDatabases(program) || !ovtest::copyPageTemplates(program))
        return false;
    devserver::DevServer::Options options;
    options.stateDir = s.work.file("state");
    options.configPath = s.work.file("program/config/app.cfg");
    options.largeMembers = members;
    // The rooms of the large seed with a few messages: the history is in the stores.
    options.largeMessages = 10;
    options.seedWorks = false;
    s.server = std::make_unique<devserver::DevServer>(options);
    return true;
}

double worst(const char* key)
{
    double most = 0;
    for (const Results& run : g_firstRuns)
        most = std::max(most, run.count(key) ? run.at(key) : 0);
    return most;
}

// Every first sign-in, then the worst of them against the goals.
void printFirstSignIns()
{
    using orvanbench::PrintAgainstGoal;
    for (size_t i = 0; i < g_firstRuns.size(); ++i) {
        const Results& run = g_firstRuns[i];
        std::printf("first sign-in %zu: organisation stored %.0f ms after the click (main window %.0f ms); "
                    "peak private %.1f MB, peak resident %.1f MB; settled %.1f MB, after the views %.1f MB\n",
                    i + 1, run.at("org_stored_ms"), run.at("signin_ms"), run.at("peak_private_MB"),
                    run.at("peak_resident_MB"), run.at("memory_MB"), run.at("memory_after_picker_MB"));
    }
    PrintAgainstGoal("peak private memory during the first sign-in (100000 members), the worst run",
                     "anonymous", worst("peak_private_MB"), 150, " MB");
    PrintAgainstGoal("peak resident memory during the first sign-in, the worst run", "VmHWM",
                     worst("peak_resident_MB"), 250, " MB");
    PrintAgainstGoal("private memory after the first sign-in (100000 members stored), the worst run",
                     "anonymous", worst("memory_MB"), 100, " MB");
    PrintAgainstGoal("private memory after the first sign-in, the organisation tab, its department of 20000 "
                     "and the picker, the worst run",
                     "anonymous", worst("memory_after_picker_MB"), 150, " MB");
}

void printResults(const orvanbench::RatioReporter& r)
{
    using orvanbench::PrintAgainstGoal;
    const std::string signIn = "BM_SignInAfterQuit/iterations:2";
    PrintAgainstGoal("quit, then sign in again (1000000 against 10000 messages)", "time ratio",
                     r.counterOf(signIn, "ratio"), 1.2);
    std::printf("sign in after a normal exit: %.0f ms with 1000000 messages, %.0f ms with 10000\n",
                r.counterOf(signIn, "m1000000_us") / 1000, r.counterOf(signIn, "m10000_us") / 1000);
    PrintAgainstGoal("private memory after sign-in (100000 members)", "anonymous",
                     r.counterOf(signIn, "memory_MB"), 150, " MB");
    printFirstSignIns();
    const std::string views = "BM_Views/iterations:1/manual_time";
    const auto view = [&](const char* label, const char* key, double goal, const char* unit) {
        PrintAgainstGoal(label, "median", r.counterOf(views, key), goal, unit);
    };
    view("open the organisation tab", "org_tab_ms", 300, " ms");
    view("open the organisation of 100000 people", "org_open_ms", 300, " ms");
    view("open its department of 20000 people (20000 photos on disk)", "org_department_ms", 300, " ms");
    view("search keystroke, the slowest", "search_key_max_ms", 16, " ms");
    std::printf("search keystrokes, the slowest of each query:");
    for (const char* query : {"1510", "zhang", "wangfang", "z", "li", "0"})
        std::printf(" \"%s\" %.1f ms", query, r.counterOf(views, (std::string("search_key_ms_") + query).c_str()));
    std::printf("\n");
    view("contact picker: open the department of 20000 people", "picker_department_ms", 300, " ms");
    view("open a chat of 1000000 messages", "chat_open_ms", 100, " ms");
    const double small = r.counterOf(views, "chat_open_small_ms");
    PrintAgainstGoal("open a chat of 1000000 against one of 10000 messages", "time ratio",
                     small > 0 ? r.counterOf(views, "chat_open_ms") / small : 0, 1.3);
    view("message manager on the chat of 1000000 messages, opened while it is open", "msgmgr_open_ms", 300,
         " ms");
    std::printf("older chat pages 1 to 10: %.0f ms each\n", r.counterOf(views, "older_page_first_ms"));
    view("older chat page at page 40", "older_page_40_ms", 100, " ms");
    view("history search page step over 1000000 messages", "history_step_ms", 100, " ms");
    view("private memory after the searches", "memory_after_searches_MB", 100, " MB");
    view("private memory after 40 older pages", "memory_after_pages_MB", 100, " MB");
}

} // namespace

// --memory-curve N: one first sign-in of a company of N members, its memory
// every 500 ms from the click on the login button until the organisation is
// stored.
int memoryCurve(int members)
{
    qputenv(orvanbench::ScaleChild::kMembersVariable, QByteArray::number(members));
    if (!startStack(members))
        return 1;
    const Results r = firstSignIn();
    stack().server.reset();
    if (r.empty())
        return 1;
    std::printf("first sign-in of %d members: organisation stored %.0f ms after the click\n", members,
                r.at("org_stored_ms"));
    std::printf("seconds private_MB resident_MB\n");
    for (const std::string& point : g_curve)
        std::printf("%s\n", point.c_str());
    std::printf("peak private %.1f MB, peak resident %.1f MB, settled private %.1f MB\n",
                r.at("peak_private_MB"), r.at("peak_resident_MB"), r.at("memory_MB"));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == orvanbench::ScaleChild::kFlag)
        return orvanbench::ScaleChild::run(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--memory-curve")
        return memoryCurve(std::atoi(argv[2]));
    if (!startStack(kMembers))
        return 1;
    orvanbench::Initialize(&argc, argv);
    orvanbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printResults(reporter);
    benchmark::Shutdown();
    stack().server.reset();
    return 0;
}
