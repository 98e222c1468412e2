#pragma once

#include <cstdint>

struct sqlite3_stmt;

namespace kqwf {

class SQlite3Connection;

// A prepared statement on a connection it does not own and must not outlive.
// Parameter indexes count from 0.
class SQlite3BasicStatement {
public:
    explicit SQlite3BasicStatement(SQlite3Connection& connection);
    virtual ~SQlite3BasicStatement();
    SQlite3BasicStatement(const SQlite3BasicStatement&) = delete;
    SQlite3BasicStatement& operator=(const SQlite3BasicStatement&) = delete;

    // Finalizes a held statement and compiles sql; SQLite's result.
    virtual int prepare(const char* sql);
    // Resets for another run; bindings stay.
    virtual void reset();

    bool bind_int(int index, int32_t value);
    bool bind_int64(int index, int64_t value);
    // length 0: up to the terminating zero. The text is copied.
    bool bind_text(int index, const char* text, int length);
    bool bind_text(const char* name, const char* text, int length);
    bool bind_int64(const char* name, int64_t value);

protected:
    // Steps once; SQLite's result.
    int step();
    // Logs a failure result through the connection.
    void log_result(int code) const;

    sqlite3_stmt* m_stmt = nullptr;
    SQlite3Connection& m_connection;

private:
    bool check_bind(int code) const;
    // SQLite's index of a named parameter, 0 (logged) when there is none.
    int named_index(const char* name) const;
    void finalize();
};

}  // namespace kqwf
