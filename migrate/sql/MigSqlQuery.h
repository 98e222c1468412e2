#pragma once

struct sqlite3;
struct sqlite3_stmt;

// A result set read row by row. A query made by MigSqlDB::execQuery owns its
// statement; one made by MigSqlStatement::execQuery leaves it to the statement.
class MigSqlQuery {
public:
    MigSqlQuery();
    MigSqlQuery(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM);
    MigSqlQuery(MigSqlQuery&& other) noexcept;
    // Finalises its own statement (ignoring failure), then takes over other's.
    MigSqlQuery& operator=(MigSqlQuery&& other) noexcept;
    MigSqlQuery(const MigSqlQuery&) = delete;
    MigSqlQuery& operator=(const MigSqlQuery&) = delete;
    virtual ~MigSqlQuery();

    bool eof() const;
    void nextRow();
    int numFields() const { return m_cols; }
    int fieldDataType(int field) const;
    int getIntField(int field, int nullValue = 0) const;
    // Valid until the next step or the finalisation.
    const char* getStringField(int field, const char* nullValue = "") const;
    void finalize();

private:
    void checkVM() const;
    void takeOver(MigSqlQuery& other) noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_vm = nullptr;
    bool m_eof = true;
    int m_cols = 0;
    bool m_ownVM = false;
};
