#pragma once

#include <cstddef>
#include <cstdint>

namespace kqwf {

// Called with a whole percent from 1 to 100 as the digest advances.
using md5_progress = void (*)(float percent, void* user);

// Upper-case MD5 text of a file's contents into text (33 bytes). False when
// text_size is below 33, the file cannot be opened or a read fails; an empty
// file gives true and leaves text untouched.
bool file_md5(const char* path, char* text, size_t text_size);
bool file_md5_progress(const char* path, char* text, size_t text_size, md5_progress progress,
                       void* user);

// Bytes read at a time for a file of the given size.
size_t file_md5_chunk_size(uint64_t file_size);

}  // namespace kqwf
