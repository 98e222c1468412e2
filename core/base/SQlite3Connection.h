#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_mutex;
struct sqlite3_stmt;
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

    // Closes first; returns SQLite's result and reports nothing. vfs: the
    // name of the file layer to use, the default one when null.
    int open(const std::string& path, int flags, const char* vfs = nullptr);
    void close();
    // Runs SQL that returns no rows; returns SQLite's result, failures reported.
    int execute(const char* sql);
    // As execute, for one statement run often (a transaction's begin and
    // end): prepared on first use and kept.
    int execute_cached(const char* sql);
    void busy_timeout(int ms);

    // May be asked without the owner's lock.
    bool is_open() const { return m_open.load(std::memory_order_acquire); }
    // SQLite's last error code / text of the handle; 0 and "" when not open.
    int error_code() const;
    std::string error_message() const;

    sqlite3* handle() const { return m_db; }
    ISQlite3ErrorHandler* error_handler() const { return m_handler; }

    // Holds the connection's mutex over a run of calls, which then take it
    // without waiting; holds nest. Closing the connection ends every hold of
    // the closing thread.
    class Hold {
    public:
        explicit Hold(SQlite3Connection& connection);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SQlite3Connection& m_connection;
        sqlite3_mutex* m_mutex = nullptr;
        uint64_t m_generation = 0;
    };

    // The statement for sql, prepared on first use and kept until the
    // connection closes; nullptr with SQLite's code when it does not prepare.
    // Only for use under a Hold, and reset before the hold ends.
    sqlite3_stmt* cached_statement(const char* sql, int& rc);
    // Counts the closes: what was cached or held before a close is gone.
    uint64_t generation() const { return m_generation; }

private:
    ISQlite3ErrorHandler* m_handler;
    sqlite3* m_db = nullptr;
    std::atomic<bool> m_open{false};
    std::map<std::string, sqlite3_stmt*, std::less<>> m_statements;
    int m_holds = 0; // under the mutex: holds of the thread that has it
    uint64_t m_generation = 0;
};
