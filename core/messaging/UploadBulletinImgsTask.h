#pragma once

#include "core/base/ThreadTask.h"
#include "core/messaging/BulletinMsgDetail.h"

#include <string>

class IMBusinessMngr;
class IMHtmlMsgData;

// Uploads the images of a composed bulletin that have no url yet, reports the
// progress, then stores the bulletin and sends it when every image went up.
class UploadBulletinImgsTask : public ThreadTask {
public:
    UploadBulletinImgsTask(IMBusinessMngr* mngr, IMHtmlMsgData* data, const std::string& url,
                           const Orvan::BulletinMsgDetail& detail);
    ~UploadBulletinImgsTask() override;

    bool Run() override;
    void Release() override;

private:
    bool UploadImage(size_t index);

    IMBusinessMngr* m_mngr;
    IMHtmlMsgData* m_data; // owned until sent
    std::string m_url;
    Orvan::BulletinMsgDetail m_detail;
};
