#pragma once

#include "common/util/FsPath.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

// File-system functions on paths. Where an error-code pointer is given it
// receives errno after the call (system category), cleared on success.
namespace OHelper {
namespace fs {

struct space_info {
    uint64_t capacity = 0;
    uint64_t free = 0;
    uint64_t available = 0;
};

bool exists(const path& p, std::error_code* ec = nullptr);
bool is_directory(const path& p, std::error_code* ec = nullptr);
bool is_regular_file(const path& p, std::error_code* ec = nullptr);
bool exists_file(const path& p);
bool exists_directory(const path& p);

bool create_directory(const path& p, std::error_code* ec = nullptr);
// Creates missing parents first; true when p is (now) a directory.
bool create_directories(const path& p);
bool remove(const path& p, std::error_code* ec = nullptr);
bool remove_directory(const path& p, std::error_code* ec = nullptr);
// Moves or renames, copying a file across file systems; never replaces an
// existing target.
bool rename(const path& from, const path& to, std::error_code* ec = nullptr);
// Moves from over to in one step, replacing a file there; both must lie on
// one file system. Readers see the old file or the new one, never neither.
bool replace_file(const path& from, const path& to, std::error_code* ec = nullptr);
// A fresh name beside p ("<name>.<random>.part") to write p's new content
// under before replace_file.
std::string partial_path(const std::string& p);
// The name beside p that a transfer with that id writes p under until it is
// whole ("<name>.<id>.part"): the same for the same transfer, so that what a
// transfer that never ended left can be found again. An id that is not a
// plain word of letters and digits (at most 32) is replaced by its MD5.
std::string transfer_partial_path(const std::string& p, const std::string& transferId);
// A failed copy leaves no partial target behind.
bool copy_file(const path& from, const path& to, bool failIfExists, std::error_code* ec = nullptr);
bool resize_file(const path& p, uint64_t size, std::error_code* ec = nullptr);
// All 0 on failure.
space_info space(const path& p);

// 0 when the status cannot be read.
uint64_t file_size(const path& p, bool touchFirst = true);
// Seconds since 1970; -1 on failure.
int64_t last_write_time(const path& p);
// Sets only the modification time; folders too.
bool set_file_time(const path& p, int64_t seconds, std::error_code* ec = nullptr);
// Opens read-only and closes again.
bool open_close(const path& p);

// Absolute, with "." and ".." resolved lexically. Throws std::runtime_error
// "Internal error in realpath(): <errno>" when the working folder is unknown.
path realpath(const path& p);
// Throws std::runtime_error "Internal error in getcwd(): <errno>".
path current_path();
bool set_current_path(const path& p, std::error_code* ec = nullptr);
// The working folder at the first call.
path initial_path();
// The full path of the running executable, computed once.
path module_dir();
bool set_current_path_to_module_dir();
// base / sub with its folders created; returns the joined text.
std::string make_subdir(const path& base, const std::string& sub);

// ENOENT or ENOTDIR.
bool is_not_found_errno(int err = errno);

} // namespace fs
} // namespace OHelper
