#pragma once

#include "core/base/ThreadTask.h"
#include "core/litework/LwRecords.h"

#include <string>

class LwBusiness;

// Uploads a work's images (one progress event 39 each), copies its images and
// attachments into the account's cache folder, stores the work in the outbox
// and raises event 39 with code 0 so that the GUI posts it. A failed upload
// raises event 39 with code 35 and stores nothing.
class PostWorkHasImgTask : public ThreadTask {
public:
    PostWorkHasImgTask(const LWCORE::LW_ARTICLE_DATA& work, std::string uploadUrl, LwBusiness* manager);
    bool Run() override;
    void Release() override;

private:
    bool UploadImages();
    void CopyAttachments();

    LWCORE::LW_ARTICLE_DATA m_work;
    std::string m_uploadUrl;
    LwBusiness* m_manager;
};

// Posts again every work that the outbox holds as failed.
class LiteWorkFailedReSendTask : public ThreadTask {
public:
    explicit LiteWorkFailedReSendTask(LwBusiness* manager);
    bool Run() override;
    void Release() override;

private:
    LwBusiness* m_manager;
};

// Uploads one image of a reply being written: event 43 with code 33 and the
// URL and cache copy, or code 35.
class PostReplyImgTask : public ThreadTask {
public:
    PostReplyImgTask(std::string path, std::string uploadUrl, LwBusiness* manager);
    bool Run() override;
    void Release() override;

private:
    std::string m_path;
    std::string m_uploadUrl;
    LwBusiness* m_manager;
};
