#pragma once

#include "common/util/FsFile.h"

#include <string>

// A lock file: held by one process at a time. A second process fails at once.
class FileLock {
public:
    FileLock();
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock file, creating it when missing, and writes the thread id
    // into it. While a lock is held: true only for the same path.
    bool Lock(const std::string& path);
    // A lock file is open and its path equals the given one.
    bool IsHeld(const std::string& path) const;
    // Releases and deletes the lock file.
    void Unlock();

private:
    std::string m_path;
    OHelper::fs::file m_file;
};
