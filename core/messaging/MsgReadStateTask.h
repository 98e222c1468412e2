#pragma once

#include "core/base/ThreadTask.h"
#include "core/db/msgdb/MsgRecords.h"

#include <string>

class IMBusinessMngr;

// Marks a room's received messages read and reports the read position: to the
// server's store (when asked), to the peer of a single chat, to group senders.
class MsgReadStateTask : public ThreadTask {
public:
    MsgReadStateTask(IMBusinessMngr* mngr, const std::string& room_id, Orvan::ROOM_TYPE type, bool report);
    ~MsgReadStateTask() override;

    bool Run() override;
    void Release() override;

private:
    IMBusinessMngr* m_mngr;
    std::string m_roomId;
    Orvan::ROOM_TYPE m_type;
    bool m_report;
};
