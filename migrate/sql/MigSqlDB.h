#pragma once

#include "migrate/sql/MigSqlQuery.h"
#include "migrate/sql/MigSqlStatement.h"

struct sqlite3;

// One connection of the migration program. Every failure is a MigSqlException;
// a connection closed with a transaction open rolls it back.
class MigSqlDB {
public:
    static constexpr int kBusyTimeoutMs = 60000;

    MigSqlDB();
    MigSqlDB(const MigSqlDB&) = delete;
    MigSqlDB& operator=(const MigSqlDB&) = delete;
    virtual ~MigSqlDB();

    // Opens or creates the file (UTF-8 name), never through a symbolic link
    // in its path; returns the result of setting the
    // busy time-out.
    int open(const char* file);
    void close();

    // Several statements allowed; rows changed by the last one.
    int execDML(const char* sql);
    MigSqlQuery execQuery(const char* sql);
    MigSqlStatement compileStatement(const char* sql);

    // SQLite's result codes, never thrown.
    int beginTransaction();
    int commitTransaction();

private:
    void checkDB() const;
    sqlite3_stmt* compile(const char* sql);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = kBusyTimeoutMs;
};
