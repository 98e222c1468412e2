#pragma once

#include "core/base/SQlite3Connection.h"

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_stmt;

// A prepared statement of one connection. Binds take SQLite's 1-based index,
// return true on success and report failures through check_bind_error.
class SQlite3Statement {
public:
    // Prepares sql when given; a failure is reported twice (prepare and bind).
    SQlite3Statement(SQlite3Connection* connection, const char* sql);
    explicit SQlite3Statement(SQlite3Connection* connection);
    virtual ~SQlite3Statement();
    SQlite3Statement(const SQlite3Statement&) = delete;
    SQlite3Statement& operator=(const SQlite3Statement&) = delete;

    // Finalizes any held statement, then prepares sql; failures reported.
    virtual int prepare(const char* sql);
    virtual int prepare(const std::string& sql);
    // Resets the statement; bindings are kept.
    virtual int reset();
    // Uses the connection's cached statement for sql instead of preparing
    // one, holding the connection until finalize, which resets the statement
    // and clears its bindings instead of finalizing it; failures reported.
    int prepare_cached(const char* sql);

    void finalize();
    void clear_bindings();

    bool bind_bool(int i, bool value);
    bool bind_int(int i, int32_t value);
    // The 32 bits bound as a signed integer.
    bool bind_uint(int i, uint32_t value);
    bool bind_int64(int i, int64_t value);
    // The 64 bits bound as a signed integer.
    bool bind_uint64(int i, uint64_t value);
    bool bind_double(int i, double value);
    bool bind_float(int i, float value);
    // Copied; length 0 means up to the terminating zero.
    bool bind_text(int i, const char* text, int length);
    bool bind_blob(int i, const void* bytes, int length);
    bool bind_null(int i);

    // One step; SQLite's code (100 row, 101 done), SQLITE_ERROR when nothing is prepared.
    int step();
    // True for 0; otherwise reports the code and returns false.
    bool check_bind_error(int code);
    // SQLite's index of a named parameter, minus one.
    static int bind_parameter_index(sqlite3_stmt* statement, const char* name);

    sqlite3_stmt* handle() const { return m_statement; }
    SQlite3Connection* connection() const { return m_connection; }

private:
    int prepareStatement(const char* sql);

    sqlite3_stmt* m_statement = nullptr;
    SQlite3Connection* m_connection;
    std::optional<SQlite3Connection::Hold> m_hold; // while a cached statement is used
    uint64_t m_generation = 0;                     // of the connection when it was taken
};
