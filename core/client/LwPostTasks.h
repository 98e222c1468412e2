#pragma once

#include "core/base/ThreadTask.h"
#include "core/litework/LwRecords.h"

#include <memory>
#include <string>

class AccountSession;
class LwBusiness;
class OrvanEvent;

// Uploads a work's images (one progress event 39 each), copies its images and
// attachments into the account's cache folder, stores the work in the outbox
// and raises event 39 with code 0 so that the GUI posts it. A failed upload
// raises event 39 with code 35 and stores nothing. When the sign-in it was
// started for ended meanwhile, it raises nothing and stores the work, images
// uploaded, in that account's own outbox file (outboxPath), to be posted at
// the account's next sign-in.
class PostWorkHasImgTask : public ThreadTask {
public:
    PostWorkHasImgTask(const LWCORE::LW_ARTICLE_DATA& work, std::string uploadUrl, LwBusiness* manager,
                       std::shared_ptr<AccountSession> session, std::string outboxPath);
    bool Run() override;
    void Release() override;

private:
    bool UploadImages();
    // Into that cache folder of the account (none: no copies).
    void CopyAttachments(const std::string& cacheDir);
    // Raises the event while the sign-in lasts; drops it after.
    void Notify(OrvanEvent* event);
    void StoreInOwnOutbox();

    LWCORE::LW_ARTICLE_DATA m_work;
    std::string m_uploadUrl;
    LwBusiness* m_manager;
    std::shared_ptr<AccountSession> m_session;
    std::string m_outboxPath;
};

// Posts again every work that the outbox holds as failed, while the sign-in
// it was started for lasts.
class LiteWorkFailedReSendTask : public ThreadTask {
public:
    LiteWorkFailedReSendTask(LwBusiness* manager, std::shared_ptr<AccountSession> session);
    bool Run() override;
    void Release() override;

private:
    LwBusiness* m_manager;
    std::shared_ptr<AccountSession> m_session;
};

// Uploads one image of a reply being written: event 43 with code 33 and the
// URL and cache copy, or code 35.
class PostReplyImgTask : public ThreadTask {
public:
    PostReplyImgTask(std::string path, std::string uploadUrl, LwBusiness* manager,
                     std::shared_ptr<AccountSession> session);
    bool Run() override;
    void Release() override;

private:
    std::string m_path;
    std::string m_uploadUrl;
    LwBusiness* m_manager;
    std::shared_ptr<AccountSession> m_session;
};
