#pragma once

#include "core/base/CoreExport.h"

// Called by the storage modules' error handlers on fatal database failures.
using SQLite3BugReportCallback = void (*)(const char* message, int length);

// Registers the process-wide report callback (null until set).
ORVANCORE_API void SetSQLite3BugReportHandler(SQLite3BugReportCallback callback);

// The registered callback, or null.
SQLite3BugReportCallback GetSQLite3BugReportHandler();
