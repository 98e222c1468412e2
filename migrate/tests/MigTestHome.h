#pragma once

#include "migrate/strategy/RoomDomains.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <functional>
#include <string>
#include <vector>

namespace migtest {

// A user of its own for one test: HOME and XDG_CONFIG_HOME point into a fresh
// folder (restored afterwards), so the documents folder is <home>/Documents.
class MigTestHome {
public:
    MigTestHome();
    ~MigTestHome();
    MigTestHome(const MigTestHome&) = delete;
    MigTestHome& operator=(const MigTestHome&) = delete;

    // <documents>/Orvan, created.
    std::string dataRoot() const;
    // An account folder under the data root with 1001.db3 and 1002.db3 of the
    // data format (0 to 6): format 0 as the client of that version wrote them,
    // each later one made from it by the program's own strategies.
    std::string makeAccount(const std::string& number, int format = 1);
    // The user's own 1000.db3 in the data root, with the version.
    void setRootVersion(int version);

private:
    ovtest::TempDir m_dir;
    ovtest::ScopedEnv m_env;
};

// Runs strategy 2 (from version 1 to 2) as the migration thread does; returns
// what it printed.
std::string runStrategyTwo(const RoomDomains& domains = RoomDomains::service());
// The same in a child process that ends at the ledger's fault point named key,
// as a power cut would (no destructor, no rollback); fails the test unless the
// run got there.
void runStrategyTwoStoppingAt(const char* key, const RoomDomains& domains = RoomDomains::service());
// Runs run in a child process that ends at the fault point named key (a
// step's ledger key, or the database a strategy stamps next).
void runStoppingAt(const char* key, const std::function<void()>& run);
// The same, the child killed there with SIGKILL (a backup copy's key is its
// name: "1002_1.db3").
void runKilledAt(const char* key, const std::function<void()>& run);

// Raw SQLite, for setting up and checking databases.
void execSql(const std::string& database, const std::string& sql);
// Every row, columns joined by "|" (NULL as "<null>").
std::vector<std::string> queryRows(const std::string& database, const std::string& sql);
std::string queryOne(const std::string& database, const std::string& sql);
// The DataFormat versions of the database, joined by ",".
std::string dataFormat(const std::string& database);
// The table's column names in order.
std::vector<std::string> columns(const std::string& database, const std::string& table);

} // namespace migtest
