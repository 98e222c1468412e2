#pragma once

// A file system layer over SQLite's default one that writes the frames a
// commit appends to a write-ahead log ("-wal") in one system call, instead of
// two per page: appended frames are gathered and written once the commit
// frame is complete, before the commit returns. Any other access to the log
// (a read, a sync, its size, a truncation, a write elsewhere) writes what was
// gathered first. Other files pass straight through.
namespace SQlite3WalBatchVfs {

// The layer's name for sqlite3_open_v2; registered on the first call.
const char* Name();

} // namespace SQlite3WalBatchVfs
