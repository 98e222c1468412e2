#pragma once

#include <string>

struct sqlite3;

namespace kqwf {

// Sets SQLite's multi-thread mode, without memory statistics; takes effect
// only before SQLite is first initialised. Returns SQLite's result.
int init_sqlite();

// One SQLite database connection, used by one thread at a time.
class SQlite3Connection {
public:
    SQlite3Connection() = default;
    virtual ~SQlite3Connection();
    SQlite3Connection(const SQlite3Connection&) = delete;
    SQlite3Connection& operator=(const SQlite3Connection&) = delete;

    // Closes a held database, then opens filename (UTF-8) with the SQLite open
    // flags; the connection is never shared between threads (no mutex). 0 on
    // success (busy time-out 3000 ms), else SQLite's code.
    int open(const char* filename, int flags);
    void close();
    bool is_open() const { return m_open; }

    // SQLite's most recent result code and text; 0 and "" when not open.
    int errcode() const;
    const char* errmsg() const;

    // Runs one or more statements; returns SQLite's result (0 on success).
    // Failures are logged.
    int execute(const char* sql);

    sqlite3* handle() const { return m_db; }

    // Writes " code=%d, errmsg=%s" to the "sqlite" logger, except for OK and DONE.
    void log_result(int code) const;

private:
    sqlite3* m_db = nullptr;
    bool m_open = false;
};

}  // namespace kqwf
