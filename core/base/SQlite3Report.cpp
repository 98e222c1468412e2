/*
 * Logs a failure, then passes it to the connection's error handler. With a null connection or
 * handler, the log line is the only trace.
 */
#include "core/base/SQlite3Report_p.h"

#include "core/base/ISQlite3ErrorHandler.h"
#include "core/base/ModuleLog.h"
#include "core/base/SQlite3Connection.h"

namespace {

const char* const kSqliteLogger = "core-sqlite";

} // namespace

void SQlite3ReportFailure(SQlite3Connection* connection, int code, int step, const char* where,
                          const char* sql, const char* tag)
{
    if (sql)
        ModuleLogError(kSqliteLogger, "(%d)%s - sql = %s ", step, where, sql);
    else
        ModuleLogError(kSqliteLogger, "(%d)%s", step, where);
    // The handler comes last because it may throw; the log line is out by then.
    ISQlite3ErrorHandler* handler = connection ? connection->error_handler() : nullptr;
    if (handler)
        handler->OnError(code, connection->handle(), tag, sql ? sql : "");
}
