#pragma once

#include "common/util/FsFileInfo.h"

#include <cstdint>
#include <string>
#include <vector>

// Text-level file functions; paths are UTF-8 text.
namespace OHelper {

bool IsDirExist(const std::string& path);
bool IsFileExist(const std::string& path);
// Size with a touch first; 0 when unknown.
uint64_t GetFileSize(const std::string& path);
std::string GetParentPath(const std::string& path);
std::string GetFileName(const std::string& path);
// With its dot; "" when there is none.
std::string GetFileExt(const std::string& path);
// The executable's full path; its parent is the program folder.
std::string GetModuleDir();
// Files of the folder itself, sub-folders not descended into.
std::vector<std::string> ListDirectory(const std::string& folder);
// Bytes available to the caller on the volume.
uint64_t GetFreeSpace(const std::string& path);
bool RemoveFile(const std::string& path);
// Replaces an existing target.
bool FileCopy(const std::string& from, const std::string& to);
// 1 for a null path; 0 when the directory exists or was created; 1 on failure.
int CreateDirs(const char* path);
// Removes the tree; true when it did not exist or was removed. count, when
// given, receives the number of entries removed.
bool RemoveDir(const std::string& path, uint64_t* count = nullptr);
// There are no short names here: out receives the folder part, a separator and
// the file name unchanged.
void GetShortPath(const std::string& path, std::string& out);

// Recursive scan of a folder to transfer, hidden entries included. Relative
// paths are the full texts less the folder's own text, so they start with the
// separator. A missing folder leaves every output unchanged. An entry or
// folder that cannot be read is reported on standard error and skipped; the
// scan goes on with the next one.
void ScanFolder(const std::string& folder, std::vector<fs::stcFileInfo>& files,
                std::vector<fs::stcFolderInfo>& folders, std::vector<std::string>& fileRelativePaths,
                std::vector<fs::stcFolderInfo>& folderRelativePaths, int64_t& totalSize);

} // namespace OHelper
