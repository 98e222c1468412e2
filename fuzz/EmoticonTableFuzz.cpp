// The emoticon table under arbitrary bytes, read from its file as at every
// start: nesting of any depth, sections of any size and repeated texts are
// refused or read, never a crash; whatever was read is found by index and text.

#include "richcore/text/EmoticonCache.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A file of this process that each input replaces, removed at its end.
char g_tableName[] = "/tmp/orvan-fuzz-emo-XXXXXX";

const std::string& tablePath()
{
    static const std::string path = [] {
        const int fd = mkstemp(g_tableName);
        if (fd < 0)
            return std::string();
        close(fd);
        std::atexit([] { unlink(g_tableName); });
        return std::string(g_tableName);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = tablePath();
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // An empty file falls back to the program's own table; only what was written is read.
    if (size == 0)
        return 0;
    const EmoticonCache table(path);
    const int count = table.getClassicCount() + table.getOtherCount();
    for (int i = 0; i < count; ++i) {
        const EMOSTRUCT* record = table.getEmoByIndex(i);
        if (!record)
            __builtin_trap();
        if (!record->text.empty() && table.getPathFromName(record->text).empty())
            __builtin_trap();
    }
    if (table.getEmoByIndex(count) || table.getEmoByIndex(-1))
        __builtin_trap();
    return 0;
}
