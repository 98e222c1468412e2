#pragma once

#include "common/util/OHelperFile.h"
#include "sdk/core/manager/imanager.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace storagetest {

// The build's program folder, which holds the template databases.
inline std::string BuildTemplateDir()
{
    if (const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR"))
        return std::string(binary) + "/bin";
    // Tests run from <build>/tests.
    return OHelper::GetParentPath(OHelper::GetParentPath(OHelper::GetModuleDir())) + "/bin";
}

// Runs SQL on a file directly, outside the classes under test.
inline bool RawExec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The rows of a query, each row's columns joined with "|"; NULL as "<null>".
inline std::vector<std::string> RawRows(const std::string& path, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A suite whose storage log lines go to a fresh folder of its own.
class StorageLogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        logDir() = std::make_unique<ovtest::TempDir>();
        manager()->init(logDir()->path().c_str(), 7);
    }
    static void TearDownTestSuite() { logDir().reset(); }
    // The file of the storage logger.
    static std::string logFile() { return logDir()->file("core-sqlite.log"); }
    static std::string logText() { return ovtest::readFile(logFile()); }

private:
    static std::unique_ptr<ovtest::TempDir>& logDir()
    {
        static std::unique_ptr<ovtest::TempDir> dir;
        return dir;
    }
};

} // namespace storagetest
