#include "core/client/DownloadUserPhotoTask.h"

#include "core/client/BusinessMngr.h"
#include "core/client/UserMngr.h"

#include "common/util/OHelperId.h"

#include <cstdio>

DownloadUserPhotoTask::DownloadUserPhotoTask(uint32_t uid, UserMngr* manager) : m_uid(uid), m_manager(manager)
{}

DownloadUserPhotoTask::~DownloadUserPhotoTask() = default;

void DownloadUserPhotoTask::SetPhotoDownload(const std::string& path, const std::string& url)
{
    m_photoPath = path;
    SetDownload(path + "." + OHelper::NewGuidString() + ".part", url);
}

bool DownloadUserPhotoTask::Run()
{
    bool ok = CurlTask::Run();
    int code = LastCode();
    if (ok && std::rename(FilePath().c_str(), m_photoPath.c_str()) != 0) {
        std::remove(FilePath().c_str());
        ok = false;
        code = 23; // libcurl's write error
    }
    if (m_manager)
        m_manager->NotifyPhotoDownloaded(m_uid, BusinessMngr::CurlErr2OrvanErr(code));
    return ok;
}
