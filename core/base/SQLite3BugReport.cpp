/*
 * Keeps one process-wide callback pointer in an atomic, so registering and fetching it may happen
 * on different threads.
 */
#include "core/base/SQLite3BugReport.h"

#include <atomic>

namespace {

std::atomic<SQLite3BugReportCallback> g_bugReportCallback{nullptr};

} // namespace

void SetSQLite3BugReportHandler(SQLite3BugReportCallback callback)
{
    g_bugReportCallback.store(callback);
}

SQLite3BugReportCallback GetSQLite3BugReportHandler()
{
    return g_bugReportCallback.load();
}
