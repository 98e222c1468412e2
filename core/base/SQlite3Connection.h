#pragma once

#include <string>

struct sqlite3;
class ISQlite3ErrorHandler;

// One SQLite database file, opened in serialized mode so that the handle may be
// shared between threads. Failures go to the log and to the error handler.
class SQlite3Connection {
public:
    // Opens (read-write, create) at once; a failure is reported.
    SQlite3Connection(const std::string& path, ISQlite3ErrorHandler* handler);
    explicit SQlite3Connection(ISQlite3ErrorHandler* handler);
    virtual ~SQlite3Connection();
    SQlite3Connection(const SQlite3Connection&) = delete;
    SQlite3Connection& operator=(const SQlite3Connection&) = delete;

    // Closes first; returns SQLite's result and reports nothing.
    int open(const std::string& path, int flags);
    void close();
    // Runs SQL that returns no rows; returns SQLite's result, failures reported.
    int execute(const char* sql);
    void busy_timeout(int ms);

    bool is_open() const { return m_open; }
    // SQLite's last error code / text of the handle; 0 and "" when not open.
    int error_code() const;
    std::string error_message() const;

    sqlite3* handle() const { return m_db; }
    ISQlite3ErrorHandler* error_handler() const { return m_handler; }

private:
    ISQlite3ErrorHandler* m_handler;
    sqlite3* m_db = nullptr;
    bool m_open = false;
};
