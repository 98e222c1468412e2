#pragma once

#include <cstddef>

namespace kqwf {

// Output room that always holds the gzip member of n input bytes.
std::size_t gzip_compress_bound(std::size_t n);

// Compresses input into one gzip member in output. On entry output_length is
// the room in output, on success the bytes written. Returns 0 on success, -1 on
// failure, or the count of input bytes left when the output ran full.
int gzip_compress(const void* input, std::size_t input_length, void* output, std::size_t& output_length);

// Largest output gzip_uncompress produces unless told otherwise.
constexpr std::size_t kGzipMaxOutput = 64u << 20;

// Inflates gzip members into *buffer (malloc'ed or grown with realloc; the
// caller frees it), followed by a 0 byte. Returns 0 and sets output_length, or
// -1 with *buffer freed and set to null. Input that does not end in a complete
// member with a matching trailer fails, and so does output beyond max_output;
// bytes after the last member that do not start another are ignored.
int gzip_uncompress(const void* input, std::size_t input_length, char** buffer, std::size_t& output_length,
                    std::size_t max_output = kGzipMaxOutput);

} // namespace kqwf
