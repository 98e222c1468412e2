#pragma once

#include "migrate/sql/MigSqlQuery.h"

struct sqlite3;
struct sqlite3_stmt;

// A compiled statement with bound parameters, run once or several times.
class MigSqlStatement {
public:
    MigSqlStatement(sqlite3* db, sqlite3_stmt* vm);
    MigSqlStatement(MigSqlStatement&& other) noexcept;
    MigSqlStatement(const MigSqlStatement&) = delete;
    MigSqlStatement& operator=(const MigSqlStatement&) = delete;
    MigSqlStatement& operator=(MigSqlStatement&&) = delete;
    virtual ~MigSqlStatement();

    // Parameters count from 1. Text is copied by SQLite at once.
    void bind(int param, int value);
    void bind(int param, const char* value);
    // Rows changed; the statement is reset for the next run.
    int execDML();
    // The rows; the query leaves the statement to this object.
    MigSqlQuery execQuery();
    void finalize();

private:
    void checkDB() const;
    void checkVM() const;
    [[noreturn]] void resetAndThrow();

    sqlite3* m_db;
    sqlite3_stmt* m_vm;
};
