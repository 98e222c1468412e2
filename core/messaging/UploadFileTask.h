#pragma once

#include "core/base/CurlTask.h"

class IMBusinessMngr;
class IMDataMsg;

// Uploads the file of an image or voice message, then sends the prepared message.
class UploadFileTask : public CurlTask {
public:
    explicit UploadFileTask(IMBusinessMngr* mngr);
    ~UploadFileTask() override;

    // Takes the message data (an image or a voice clip).
    void SetData(IMDataMsg* data, int duration);
    bool Run() override;

private:
    IMBusinessMngr* m_mngr;
    IMDataMsg* m_data = nullptr; // owned until sent
    int m_duration = 0;
};
