#pragma once

#include "core/base/CurlTask.h"

#include <cstdint>
#include <functional>
#include <string>

class IMBusinessMngr;
class IMDataMsg;
class UploadOrder;

// Uploads the file of an image or voice message, then sends the prepared
// message once the messages of its room made before it have gone.
class UploadFileTask : public CurlTask {
public:
    explicit UploadFileTask(IMBusinessMngr* mngr);
    ~UploadFileTask() override;

    // Takes the message data (an image or a voice clip).
    void SetData(IMDataMsg* data, int duration);
    // The place of the message in its room's line; without one it goes as
    // soon as its upload ends. A task dropped unrun gives its place up.
    void SetOrder(UploadOrder* order, const std::string& room, uint64_t place);
    bool Run() override;

private:
    // Sends or fails the message when its turn comes.
    void SendInTurn(std::function<void()> go);

    IMBusinessMngr* m_mngr;
    IMDataMsg* m_data = nullptr; // owned until sent
    int m_duration = 0;
    UploadOrder* m_order = nullptr;
    std::string m_room;
    uint64_t m_place = 0;
};
