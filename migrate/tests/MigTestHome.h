#pragma once

#include "migrate/strategy/RoomDomains.h"
#include "testing/TempDir.h"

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
    // An account folder under the data root with 1001.db3 and 1002.db3 of
    // data format 1, as the client of that version wrote them.
    std::string makeAccount(const std::string& number);

private:
    ovtest::TempDir m_dir;
    std::string m_savedHome;
    std::string m_savedConfig;
    bool m_hadHome = false;
    bool m_hadConfig = false;
};

// Runs strategy 2 (from version 1 to 2) as the migration thread does; returns
// what it printed.
std::string runStrategyTwo(const RoomDomains& domains = RoomDomains::service());
// The same in a child process that ends at the ledger's fault point named key,
// as a power cut would (no destructor, no rollback); fails the test unless the
// run got there.
void runStrategyTwoStoppingAt(const char* key, const RoomDomains& domains = RoomDomains::service());

// Raw SQLite, for setting up and checking databases.
void execSql(const std::string& database, const std::string& sql);
// Every row, columns joined by "|" (NULL as "<null>").
std::vector<std::string> queryRows(const std::string& database, const std::string& sql);
std::string queryOne(const std::string& database, const std::string& sql);

} // namespace migtest
