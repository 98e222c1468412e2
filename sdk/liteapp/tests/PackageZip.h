#pragma once

// Zip packages made at test time with minizip.

#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

namespace latest {

struct ZipEntry {
    std::string name;
    std::string content;
};

// Writes the archive to path and returns its bytes.
inline std::string makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr) << path;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        if (!entry.content.empty()) {
            EXPECT_EQ(
                zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())),
                ZIP_OK);
        }
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
    return ovtest::readFile(path);
}

} // namespace latest
