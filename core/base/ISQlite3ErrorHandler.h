#pragma once

struct sqlite3;

// Supplied by the owner of a connection; told about every failure the SQLite
// wrappers report. It decides whether a failure is a warning or fatal, and may
// throw out of the reporting call.
class ISQlite3ErrorHandler {
public:
    virtual ~ISQlite3ErrorHandler() = default;
    // code: SQLite result; format and arguments describe the failing step.
    virtual void OnError(int code, sqlite3* db, const char* format, ...) = 0;
};
