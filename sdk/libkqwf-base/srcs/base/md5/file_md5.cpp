/*
 * Digests a file by streaming it through the MD5 context in pieces, so memory use depends on the
 * chunk size and not on the file size. The size read up front picks the buffer and scales the
 * percentages, while the loop itself runs until end of file.
 */
#include "base/md5/file_md5.h"

#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"
#include "base/md5/md5.h"

#include <vector>

namespace kqwf {

// Limits are exclusive: 10485759 bytes still gives 8192, 10485760 gives 102400.
size_t file_md5_chunk_size(uint64_t file_size)
{
    if (file_size < 10485760ull)
        return 8192;
    if (file_size < 104857600ull)
        return 102400;
    if (file_size < 524288000ull)
        return 1048576;
    if (file_size < 1073741824ull)
        return 4194304;
    return 8388608;
}

bool file_md5(const char* path, char* text, size_t text_size)
{
    return file_md5_progress(path, text, text_size, nullptr, nullptr);
}

bool file_md5_progress(const char* path, char* text, size_t text_size, md5_progress progress,
                       void* user)
{
    const filesystem::path p(path);
    const uint64_t size = filesystem::file_size(p, true);
    if (!text || text_size < 33)
        return false;
    filesystem::file f;
    if (!f.open(p, filesystem::GENERIC_READ, false))
        return false;

    std::vector<uint8_t> buffer(file_md5_chunk_size(size));
    md5_context context;
    md5_init(context);
    uint64_t total = 0;
    uint64_t reported = 0;
    while (!f.eof()) {
        const size_t n = f.read(buffer.data(), buffer.size());
        if (n == 0)
            return false;  // read error before the end
        md5_update(context, buffer.data(), n);
        total += n;
        if (!progress || size == 0)
            continue;
        // Rounds down, so early chunks may give 0, which is not reported. The cap covers a file
        // that grew after its size was taken.
        uint64_t percent = total * 100 / size;
        percent = percent > 100 ? 100 : percent;
        if (percent > reported) {
            reported = percent;
            progress(static_cast<float>(percent), user);
        }
    }
    // Without any bytes the digest is skipped and text keeps its old content.
    if (total > 0) {
        uint8_t digest[16];
        md5_final(context, digest);
        md5_hex(digest, text, true);
    }
    return true;
}

}  // namespace kqwf
