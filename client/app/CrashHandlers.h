#pragma once

// The program's two hooks, both starting the crash-report program "faultsend"
// from the program folder and printing its command line to standard output.

// Installs the crash hook (reports in the temporary folder) and hands the core
// the database-error hook.
void installCrashHandlers();

// After a crash: starts "faultsend -d <id> -v <version>"; true (handled). Runs
// inside the signal handler, so it only does what is safe there.
bool onCrashDumpWritten(const char* dumpFolder, const char* dumpId, bool succeeded, void* context);

// A fatal database error: writes the report to "<documents>/sqlite.error.<seconds>"
// and starts "faultsend -a 1 -s <subject> -v <version> -f1 <file>". Nothing when
// the file cannot be written (the documents folder is not created). Any thread.
void onSQLiteError(const char* report, int length);
