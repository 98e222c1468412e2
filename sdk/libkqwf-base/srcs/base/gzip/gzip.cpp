#include "base/gzip/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kqwf {

namespace {

// Room kept free behind the output for each decompression step.
constexpr std::size_t kStepMargin = 16;

void say(const char* text)
{
    std::fputs(text, stdout);
}

const char* zlib_text(int code)
{
    switch (code) {
    case Z_VERSION_ERROR:
        return "zlib: version mismatch!\n";
    case Z_BUF_ERROR:
        return "zlib: z buffer error";
    case Z_MEM_ERROR:
        return "zlib: out of memory\n";
    case Z_DATA_ERROR:
        return "zlib: invalid or incomplete deflate data\n";
    case Z_STREAM_ERROR:
        return "zlib: invalid compression level\n";
    case Z_OK:
    case Z_STREAM_END:
        return "zlib: z ok or stream end\n";
    default:
        return "zlib: undefined error";
    }
}

int end_deflate(z_stream& stream)
{
    if (deflateEnd(&stream) != Z_OK) {
        say("gzip_compress deflateEnd not ok");
    }
    return -1;
}

int fail_inflate(const char* text, z_stream* stream, char** buffer, std::size_t& output_length)
{
    say(text);
    if (stream) {
        inflateEnd(stream);
    }
    std::free(*buffer);
    *buffer = nullptr;
    output_length = 0;
    return -1;
}

// Grows the buffer (x1.5 + 1) until the step margin fits behind `used`; never
// beyond the room that max_output needs.
bool grow_for_step(char** buffer, std::size_t& capacity, std::size_t used, std::size_t max_output)
{
    const std::size_t limit = max_output + kStepMargin + 1;
    std::size_t wanted = capacity;
    while (used + kStepMargin > wanted && wanted < limit) {
        wanted = wanted > limit / 2 ? limit : std::min(limit, wanted + wanted / 2 + 1);
    }
    if (wanted == capacity) {
        return true;
    }
    char* grown = static_cast<char*>(std::realloc(*buffer, wanted));
    if (!grown) {
        return false;
    }
    *buffer = grown;
    capacity = wanted;
    return true;
}

// True when the bytes begin another gzip member (its magic and the deflate method).
bool next_member_follows(const Bytef* rest, std::size_t length)
{
    return length >= 3 && rest[0] == 0x1f && rest[1] == 0x8b && rest[2] == 8;
}

// Deflate never expands data by more than this.
constexpr std::size_t kMaxInflateRatio = 1032;

// Room for the output sized from the last member's length field (the size
// modulo 2^32), so that one member inflates in one call; bounded by the cap
// and by the most the input can inflate to, whatever the field claims.
std::size_t first_capacity(const Bytef* in, std::size_t length, std::size_t max_output)
{
    constexpr std::size_t kSmallestMember = 20;
    std::size_t claimed = length;
    if (length >= kSmallestMember) {
        const Bytef* field = in + length - 4;
        claimed = std::size_t(field[0]) | std::size_t(field[1]) << 8 | std::size_t(field[2]) << 16 |
                  std::size_t(field[3]) << 24;
    }
    const std::size_t most = length > SIZE_MAX / kMaxInflateRatio ? SIZE_MAX : length * kMaxInflateRatio;
    return std::min({claimed, max_output, most}) + kStepMargin + 1;
}

} // namespace

std::size_t gzip_compress_bound(std::size_t n)
{
    // zlib's bound counts a 6-byte wrapper; a gzip header and trailer take 18.
    return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 + 12;
}

int gzip_compress(const void* input, std::size_t input_length, void* output, std::size_t& output_length)
{
    if (!input || input_length == 0 || input_length > UINT_MAX || !output) {
        return -1;
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        say("gzip_compress init not ok");
        return -1;
    }
    gz_header header{};
    if (deflateSetHeader(&stream, &header) != Z_OK) {
        say("gzip_compress:: deflateSetHeader not ok");
        return end_deflate(stream);
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = uInt(input_length);
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = uInt(std::min<std::size_t>(output_length, UINT_MAX));
    while (stream.avail_in > 0) {
        if (stream.avail_out == 0) {
            const uInt left = stream.avail_in;
            end_deflate(stream);
            return int(std::min<uInt>(left, INT_MAX));
        }
        if (deflate(&stream, Z_NO_FLUSH) != Z_OK) {
            say("gzip_compress deflate not ok");
            return end_deflate(stream);
        }
    }
    for (;;) {
        const int result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_END) {
            break;
        }
        if (result != Z_OK || stream.avail_out == 0) {
            return end_deflate(stream);
        }
    }
    const std::size_t written = stream.total_out;
    if (deflateEnd(&stream) != Z_OK) {
        say("gzip_compress deflateEnd not ok");
        return -1;
    }
    output_length = written;
    return 0;
}

int gzip_uncompress(const void* input, std::size_t input_length, char** buffer, std::size_t& output_length,
                    std::size_t max_output)
{
    if (!buffer) {
        return -1;
    }
    if (!input || input_length == 0) {
        return fail_inflate(zlib_text(Z_BUF_ERROR), nullptr, buffer, output_length);
    }
    const Bytef* in = static_cast<const Bytef*>(input);
    std::size_t capacity = first_capacity(in, input_length, max_output);
    char* resized = static_cast<char*>(std::realloc(*buffer, capacity));
    if (!resized) {
        return fail_inflate(zlib_text(Z_MEM_ERROR), nullptr, buffer, output_length);
    }
    *buffer = resized;
    z_stream stream{};
    const int init = inflateInit2(&stream, 31);
    if (init != Z_OK) {
        return fail_inflate(zlib_text(init), nullptr, buffer, output_length);
    }
    std::size_t used = 0;
    std::size_t consumed = 0;
    bool member_ended = false;
    for (;;) {
        if (used > max_output) {
            return fail_inflate("gzip_uncompress:: output over limit\n", &stream, buffer, output_length);
        }
        if (!grow_for_step(buffer, capacity, used, max_output)) {
            return fail_inflate(zlib_text(Z_MEM_ERROR), &stream, buffer, output_length);
        }
        const std::size_t offered = std::min<std::size_t>(input_length - consumed, UINT_MAX);
        stream.next_in = const_cast<Bytef*>(in + consumed);
        stream.avail_in = uInt(offered);
        stream.next_out = reinterpret_cast<Bytef*>(*buffer + used);
        // One byte stays free for the terminating 0; one past the cap detects a bomb.
        const std::size_t room =
            std::min<std::size_t>({capacity - used - 1, max_output + 1 - used, UINT_MAX});
        stream.avail_out = uInt(room);
        // Z_FINISH lets a member that fits the room inflate in one call
        // without a window; one that does not goes on as with Z_NO_FLUSH.
        const int result = inflate(&stream, Z_FINISH);
        consumed += offered - stream.avail_in;
        used += room - stream.avail_out;
        if (result == Z_STREAM_END) {
            // Only a further member may follow (its trailer is checked too);
            // other bytes after a whole member are not part of the body.
            if (!next_member_follows(in + consumed, input_length - consumed)) {
                member_ended = true;
                break;
            }
            if (inflateReset(&stream) != Z_OK) {
                return fail_inflate(zlib_text(Z_STREAM_ERROR), &stream, buffer, output_length);
            }
            continue;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            return fail_inflate(zlib_text(result), &stream, buffer, output_length);
        }
        // Out of room, the buffer grows; else the input ended before the member did.
        if (stream.avail_out > 0) {
            break;
        }
    }
    if (used > max_output) {
        return fail_inflate("gzip_uncompress:: output over limit\n", &stream, buffer, output_length);
    }
    // A member cut before its trailer, or cut mid-stream, is not a body.
    if (!member_ended) {
        return fail_inflate(zlib_text(Z_DATA_ERROR), &stream, buffer, output_length);
    }
    inflateEnd(&stream);
    (*buffer)[used] = 0;
    output_length = used;
    return 0;
}

} // namespace kqwf
