#include "testing/upgrade/ZipBuilder.h"

#include <minizip/zip.h>

namespace ovtest {

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        const char last = entry.first.empty() ? '\0' : entry.first.back();
        if (last == '/' || last == '\\')
            info.external_fa = 0x10; // folder
        ok = ok && zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && (entry.second.empty() ||
                    zipWriteInFileInZip(zip, entry.second.data(),
                                        static_cast<unsigned>(entry.second.size())) == ZIP_OK);
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace ovtest
