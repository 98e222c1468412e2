#pragma once

#include "base/filesystem/path.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kqwf {
namespace filesystem {

bool exists(const path& p);
bool is_directory(const path& p);
// Exists and is not a directory.
bool is_regular_file(const path& p);
bool create_directory(const path& p);
// Creates p and its missing ancestors; true when p ends up as a directory.
bool create_directories(const path& p);
// An (empty) directory or a file.
bool remove(const path& p);
// Removes a tree, leaving folders whose name begins with "."; returns the
// number of entries removed. A symbolic link is removed, never followed.
uint64_t remove_all(const path& p);
// Never replaces an existing target.
bool rename(const path& from, const path& to);
// Moves from over to in one step, replacing a file there; both must lie on
// one file system. Readers see the old file or the new one, never neither.
bool replace(const path& from, const path& to);
// A fresh name beside p ("<name>.<random>.part") to write p's new content
// under before replace.
path partial_path(const path& p);
// Size in bytes, 0 when p cannot be examined.
uint64_t file_size(const path& p, bool refresh);
// Seconds since 1970-01-01 UTC, 0 when p cannot be examined.
int64_t last_write_time(const path& p);
// The running program's executable file.
path executable_path();

// Called with an entry's path and true for a file, false for a directory.
using walk_callback = std::function<void(const path&, bool)>;
// Reports every entry of dir, "." and ".." included; with recursive set it
// descends into directories whose name does not begin with ".".
void walk(const path& dir, const walk_callback& callback, bool recursive);
void list_files(const path& dir, std::vector<path>& out, bool recursive);

}  // namespace filesystem
}  // namespace kqwf
