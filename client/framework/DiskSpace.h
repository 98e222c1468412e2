#pragma once

#include <QString>

#include <cstdint>

// The volume that holds a folder: its mount root and the bytes available to
// the user there. The folder need not exist yet: its nearest existing parent
// decides. Tests install their own source.
struct DiskSpace {
    QString root;
    uint64_t available = 0;
};

using DiskSpaceSource = DiskSpace (*)(const QString& folder);

// The installed source's answer, else statvfs on the folder's mount root
// (root empty and 0 bytes when nothing of the path exists).
DiskSpace diskSpaceOf(const QString& folder);
// Installs a source (null: the file system's) and returns the one before.
DiskSpaceSource setDiskSpaceSource(DiskSpaceSource source);
// True for a folder on a network share named by its UNC form ("\\" or "//").
bool isNetworkSharePath(const QString& folder);
// True for "/" and for every other folder a volume is mounted on (bind
// mounts included); false for other folders, files and missing paths.
// Symbolic links are followed.
bool isDiskRoot(const QString& folder);
