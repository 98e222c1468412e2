#pragma once

#include "common/util/OHelperFile.h"
#include "sdk/core/manager/imanager.h"
#include "testing/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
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

// Writes the pages of a store in write-ahead mode back into its file and
// empties its "-wal" file, as a checkpoint does; an open connection then reads
// the file itself again. Nothing for a file in rollback mode.
inline bool WriteBackLog(const std::string& path)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The "-journal" file a run that ended inside a transaction leaves beside a
// file in rollback mode: the pages sql changes, as they were before. The file
// itself is left as it was.
inline std::string HotJournal(const std::string& path, const std::string& sql)
{
    std::string journal;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr,
                     nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        journal = ovtest::readFile(path + "-journal");
    sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return journal;
}

// Junk over pages first to last (1-based; last 0: to the end) of a database
// file, as a failing disk leaves it: its size and modification time are kept.
// The header's change counter and schema cookie move on, so that an open
// connection reads the file and its schema again. False when the file could
// not be changed.
inline bool DamagePages(const std::string& path, int first, int last = 0)
{
    struct stat before {};
    if (first < 2 || !WriteBackLog(path) || ::stat(path.c_str(), &before) != 0)
        return false;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    unsigned char header[100] = {};
    if (!file || std::fread(header, 1, sizeof header, file) != sizeof header) {
        if (file)
            std::fclose(file);
        return false;
    }
    const long pageSize = header[16] == 0 && header[17] == 1 ? 65536 : (header[16] << 8 | header[17]);
    if (last == 0)
        last = static_cast<int>(before.st_size / pageSize);
    const std::string junk(static_cast<size_t>(pageSize), '\x77');
    bool written = true;
    for (int page = first; page <= last; ++page)
        written = written && std::fseek(file, (page - 1) * pageSize, SEEK_SET) == 0 &&
                  std::fwrite(junk.data(), 1, junk.size(), file) == junk.size();
    for (const int counter : {27, 43}) {
        ++header[counter];
        written = written && std::fseek(file, counter, SEEK_SET) == 0 &&
                  std::fwrite(header + counter, 1, 1, file) == 1;
    }
    written = std::fclose(file) == 0 && written;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return written && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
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
