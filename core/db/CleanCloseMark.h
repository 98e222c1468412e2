#pragma once

#include <string>

// The mark that a database file was closed cleanly: a small file beside it,
// written once the file is closed and flushed to disk, holding its size and
// modification time; taken (read and removed) when the file is opened again.
// A file whose mark is valid has not been written since that close, so its
// next open need not read it all to look for damage.
class CleanCloseMark {
public:
    // After the file's connection is closed. False when the file could not be
    // flushed or the mark not written; there is no mark then.
    static bool Write(const std::string& path);
    // True when a mark was there and the file is as it was at that close. The
    // mark is gone afterwards in every case.
    static bool Take(const std::string& path);

    // Appended to the database's file name.
    static constexpr const char* kSuffix = ".cleanclose";
};
