#pragma once

// Zip packages made at test time.

#include "testing/TempDir.h"
#include "testing/upgrade/ZipBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace latest {

struct ZipEntry {
    std::string name;
    std::string content;
};

// Writes the archive to path and returns its bytes.
inline std::string makeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const ZipEntry& entry : entries)
        named.emplace_back(entry.name, entry.content);
    EXPECT_TRUE(ovtest::writeZip(path, named)) << path;
    return ovtest::readFile(path);
}

} // namespace latest
