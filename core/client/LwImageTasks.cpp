/*
 * Downloads one work image through the manager's DownBigImg and, for a list entry's first image,
 * reports a success through NotifyFirstImage.
 */
#include "core/client/LwImageTasks.h"

#include "core/client/LwBusiness.h"

#include <utility>

DownloadWorkImgTask::DownloadWorkImgTask(int64_t workid, LwBusiness* manager, std::string url, std::string path)
    : m_workid(workid), m_manager(manager), m_url(std::move(url)), m_path(std::move(path))
{}

bool DownloadWorkImgTask::Run()
{
    return m_manager->DownBigImg(m_url, m_path);
}

void DownloadWorkImgTask::Release()
{
    // The task deletes itself, so it must be created with new and not be used after this call.
    delete this;
}

bool DownloadWorkFirstImgTask::Run()
{
    if (!m_manager->DownBigImg(m_url, m_path))
        return false;
    m_manager->NotifyFirstImage(m_workid, m_path);
    return true;
}
