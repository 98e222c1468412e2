#pragma once

#include "core/base/CurlTask.h"

#include <cstdint>
#include <string>

class UserMngr;

// Downloads one user's avatar and tells the manager how it ended. The client
// writes it under a name of its own and replaces the avatar only when complete,
// so two downloads of one user never leave a mixed file.
class DownloadUserPhotoTask : public CurlTask {
public:
    DownloadUserPhotoTask(uint32_t uid, UserMngr* manager);
    ~DownloadUserPhotoTask() override;
    // Fetches url into path.
    void SetPhotoDownload(const std::string& path, const std::string& url);
    bool Run() override;

private:
    uint32_t m_uid;
    UserMngr* m_manager;
};
