/*
 * Formats a report, stores it in calls, and for a fatal code with a database handle goes on to
 * build lastMessage, hand it to the registered bug-report callback and throw it. tags() and
 * codes() copy single columns out of calls, in report order.
 */
#include "SqliteErrorRecorder.h"

#include "core/base/SQLite3BugReport.h"

#include <sqlite3.h>

#include <cstdarg>
#include <cstdio>

namespace {

bool isFatal(int code)
{
    return code == SQLITE_CORRUPT || code == SQLITE_PROTOCOL || code == SQLITE_TOOBIG ||
           code == SQLITE_MISUSE || code == SQLITE_NOTADB;
}

} // namespace

void SqliteErrorRecorder::OnError(int code, sqlite3* db, const char* format, ...)
{
    char tag[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(tag, sizeof tag, format, args);
    va_end(args);
    // Stored before the fatal check, so a report that ends in the throw is still recorded.
    calls.push_back({code, db, tag});
    if (code == 0 || !db || !isFatal(code))
        return;
    char message[2048];
    std::snprintf(message, sizeof message, "code=%d, message=%s -- %s", code, sqlite3_errmsg(db), tag);
    lastMessage = message;
    if (SQLite3BugReportCallback report = GetSQLite3BugReportHandler())
        report(lastMessage.c_str(), static_cast<int>(lastMessage.size()));
    // The pointer refers to the member's buffer, so it outlives this frame but not the recorder or
    // the next fatal report.
    throw lastMessage.c_str();
}

std::vector<std::string> SqliteErrorRecorder::tags() const
{
    std::vector<std::string> out;
    for (const auto& call : calls)
        out.push_back(call.tag);
    return out;
}

std::vector<int> SqliteErrorRecorder::codes() const
{
    std::vector<int> out;
    for (const auto& call : calls)
        out.push_back(call.code);
    return out;
}
