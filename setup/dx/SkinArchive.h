#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A zip archive read from memory. Keeps its own copy of the bytes.
class SkinArchive {
public:
    struct Entry {
        std::string name;
        uint32_t index = 0;
        uint64_t size = 0;
        bool directory = false;
    };

    // Limits for an archive that may be damaged.
    static constexpr size_t kMaxEntries = 4096;
    static constexpr uint64_t kMaxEntrySize = 32u << 20;
    static constexpr size_t kMaxNameLength = 1024;

    SkinArchive();
    ~SkinArchive();

    // False when the bytes are not a readable archive or exceed the limits.
    bool Open(const void* data, size_t size);
    void Close();
    bool IsOpen() const;

    const std::vector<Entry>& Entries() const;
    // Extracts entry `index` into out, exactly `size` bytes as listed; false when the
    // entry is larger than the limit, shorter or longer than listed, or its checksum fails.
    bool Extract(uint32_t index, std::vector<unsigned char>& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
