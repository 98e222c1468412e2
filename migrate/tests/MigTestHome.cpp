#include "migrate/tests/MigTestHome.h"

#include "migrate/strategy/CStrategy2.h"
#include "migrate/strategy/LedgerStep.h"
#include "migrate/strategy/MigrationChain.h"
#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace migtest {

namespace {

// Data format 0: the tables the strategies read, as that client made them.
const char* const kUserDbFormat0 =
    "CREATE TABLE orgmember (org_id INT, uid INT, name VARCHAR);"
    "INSERT INTO orgmember VALUES (7, 1001, 'Zhang Wei'), (7, 1002, 'Wang Lei');"
    "CREATE TABLE organization (id INT, name VARCHAR, root_grpid INT, version INT);"
    "INSERT INTO organization VALUES (7, 'Orvan Test Co', 70, 12);"
    "CREATE TABLE [orggroup] ([id] INT, [org_id] INT, [name] VARCHAR, [parent_id] INT);"
    "INSERT INTO orggroup VALUES (70, 7, 'Orvan Test Co', 0);"
    "CREATE TABLE [group_member] ([group_id] VARCHAR, [uid] INT, [name] VARCHAR);"
    "INSERT INTO group_member VALUES ('g100', 1001, 'Zhang Wei');";
const char* const kMsgDbFormat0 =
    "CREATE TABLE [room] ([id] VARCHAR(32), [name] VARCHAR, [type] INT, [active] INT, [topmost] INT,"
    " CONSTRAINT [sqlite_autoindex_room_1] PRIMARY KEY ([id]));"
    "INSERT INTO room VALUES ('g100', 'Team', 2, 1, 0);"
    "CREATE TABLE [msg] ([id] VARCHAR, [room_id] VARCHAR, [body] VARCHAR, [time] INT64);"
    "INSERT INTO msg VALUES ('m1', 'g100', 'hello', 1);"
    "CREATE TABLE [friendcard] ([id] INT, [uid] INT, [name] VARCHAR, [path] VARCHAR);"
    "CREATE TABLE [orgcard] ([id] INT, [uid] INT, [name] VARCHAR, [mobile] VARCHAR, [telephone] VARCHAR,"
    " [position] VARCHAR, [email] VARCHAR, [department] VARCHAR, [icon_path] VARCHAR);"
    "CREATE INDEX msg_index ON msg(room_id, time);"
    "CREATE TABLE [room_user] ([room_id] VARCHAR, [uid] INT, [name] VARCHAR);"
    "INSERT INTO room_user VALUES ('g100', 1001, 'Zhang Wei');"
    "CREATE TABLE [file] ([id] VARCHAR, [msg_id] VARCHAR, [name] VARCHAR, [path] VARCHAR);";

// The strategy as the migration thread makes it.
std::unique_ptr<CStrategyBase> strategy(int number)
{
    std::unique_ptr<CStrategyBase> made = MigrationChain::MakeStrategy(number);
    made->SetFolderName("Orvan");
    made->SetDataVer(MigrationChain::kLastStrategy, number - 1);
    return made;
}

const char* g_stopKey = nullptr;

void stopAtKey(const char* key)
{
    if (g_stopKey && std::strcmp(key, g_stopKey) == 0)
        ::_exit(42);
}

void killAtKey(const char* key)
{
    if (g_stopKey && std::strcmp(key, g_stopKey) == 0)
        ::kill(::getpid(), SIGKILL);
}

} // namespace

std::string runStrategyTwo(const RoomDomains& domains)
{
    CStrategy2 strategy(domains);
    strategy.SetFolderName("Orvan");
    strategy.SetDataVer(2, 1);
    ovtest::StdoutCapture out;
    EXPECT_TRUE(strategy.update());
    return out.take();
}

void runStrategyTwoStoppingAt(const char* key, const RoomDomains& domains)
{
    runStoppingAt(key, [&] { runStrategyTwo(domains); });
}

namespace {

// Runs run in a child process with the fault hook on key; the child's wait
// status, -1 when it could not be had.
int runChildWithHook(const char* key, LedgerFaultHook hook, const std::function<void()>& run)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        g_stopKey = key;
        SetLedgerFaultHook(hook);
        run();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? status : -1;
}

} // namespace

void runStoppingAt(const char* key, const std::function<void()>& run)
{
    const int status = runChildWithHook(key, stopAtKey, run);
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    ASSERT_EQ(42, WEXITSTATUS(status)) << "the run never reached " << key;
}

void runKilledAt(const char* key, const std::function<void()>& run)
{
    const int status = runChildWithHook(key, killAtKey, run);
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << "the run never reached " << key;
    ASSERT_EQ(SIGKILL, WTERMSIG(status));
}

MigTestHome::MigTestHome()
{
    m_env.set("HOME", m_dir.path());
    m_env.set("XDG_CONFIG_HOME", m_dir.file("config"));
    ::mkdir(m_dir.file("Documents").c_str(), 0700);
    ::mkdir(dataRoot().c_str(), 0700);
}

MigTestHome::~MigTestHome() = default;

std::string MigTestHome::dataRoot() const
{
    return m_dir.file("Documents") + "/Orvan";
}

std::string MigTestHome::makeAccount(const std::string& number, int format)
{
    const std::string folder = dataRoot() + "/" + number;
    ::mkdir(folder.c_str(), 0700);
    execSql(folder + "/1001.db3", kUserDbFormat0);
    execSql(folder + "/1002.db3", kMsgDbFormat0);
    ovtest::StdoutCapture out;
    for (int step = 1; step <= format; ++step) {
        if (!strategy(step)->UpdateAccount(folder))
            throw std::runtime_error("strategy " + std::to_string(step) + " failed: " + out.take());
    }
    return folder;
}

void MigTestHome::setRootVersion(int version)
{
    if (!strategy(1)->Set1000(version))
        throw std::runtime_error("cannot mark the data root");
}

void execSql(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database);
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error(database + ": " + text);
}

std::vector<std::string> queryRows(const std::string& database, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database);
    }
    sqlite3_stmt* vm = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &vm, nullptr) != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(database + ": " + text);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(vm) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(vm); ++i) {
            if (i)
                row += "|";
            const auto* text = sqlite3_column_text(vm, i);
            row += text ? reinterpret_cast<const char*>(text) : "<null>";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(vm);
    sqlite3_close(db);
    return rows;
}

std::string queryOne(const std::string& database, const std::string& sql)
{
    const std::vector<std::string> rows = queryRows(database, sql);
    return rows.empty() ? std::string() : rows.front();
}

std::string dataFormat(const std::string& database)
{
    return queryOne(database, "select group_concat(version) from DataFormat;");
}

std::vector<std::string> columns(const std::string& database, const std::string& table)
{
    return queryRows(database, "select name from pragma_table_info('" + table + "');");
}

} // namespace migtest
