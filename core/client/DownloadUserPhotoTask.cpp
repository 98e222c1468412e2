/*
 * Runs the inherited download and then, on the same thread, reports the user's id and the mapped
 * curl code to the manager, if one is set, after failures as well as successes.
 */
#include "core/client/DownloadUserPhotoTask.h"

#include "core/client/BusinessMngr.h"
#include "core/client/UserMngr.h"

DownloadUserPhotoTask::DownloadUserPhotoTask(uint32_t uid, UserMngr* manager) : m_uid(uid), m_manager(manager)
{}

DownloadUserPhotoTask::~DownloadUserPhotoTask() = default;

void DownloadUserPhotoTask::SetPhotoDownload(const std::string& path, const std::string& url)
{
    SetDownload(path, url);
}

bool DownloadUserPhotoTask::Run()
{
    const bool ok = CurlTask::Run();
    if (m_manager)
        m_manager->NotifyPhotoDownloaded(m_uid, BusinessMngr::CurlErr2OrvanErr(LastCode()));
    return ok;
}
