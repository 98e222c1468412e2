#pragma once

class SQlite3Connection;

// Reports one failed step: an error line under "core-sqlite", then the
// connection's error handler. `where` and `step` identify the reporting code;
// `sql`, when given, is logged and passed to `tag` as its argument.
void SQlite3ReportFailure(SQlite3Connection* connection, int code, int step, const char* where,
                          const char* sql, const char* tag);
