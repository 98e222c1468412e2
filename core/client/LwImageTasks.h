#pragma once

#include "core/base/ThreadTask.h"

#include <cstdint>
#include <string>

class LwBusiness;

// Fetches one image of a work item's content into the cache; the result is
// not reported (the next conversion queues a missing image again).
class DownloadWorkImgTask : public ThreadTask {
public:
    DownloadWorkImgTask(int64_t workid, LwBusiness* manager, std::string url, std::string path);
    bool Run() override;
    void Release() override;

protected:
    int64_t m_workid;
    LwBusiness* m_manager;
    std::string m_url;
    std::string m_path;
};

// Fetches the first image of a list entry; a success is raised as event 40.
class DownloadWorkFirstImgTask : public DownloadWorkImgTask {
public:
    using DownloadWorkImgTask::DownloadWorkImgTask;
    bool Run() override;
};
