#pragma once

#include <cstdint>
#include <string>

namespace OHelper {
namespace fs {

// A file picked for transfer. Hidden: the name starts with ".".
struct stcFileInfo {
    std::string filePath;   // UTF-8
    int64_t fileSize = 0;   // bytes
    int64_t modifyTime = 0; // seconds since 1970
    bool hidden = false;
};

// A folder met by a folder scan.
struct stcFolderInfo {
    std::string folderPath; // UTF-8
    int64_t modifyTime = 0; // seconds since 1970
    bool hidden = false;
};

// Fills info for an existing non-directory (path text unchanged); otherwise
// leaves it untouched and returns false.
bool GetFileInfo(const std::string& filePath, stcFileInfo& info);

} // namespace fs
} // namespace OHelper
