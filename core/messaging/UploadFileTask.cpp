/*
 * Once the transfer has ended, the message either takes its file name, url and size and is handed
 * to the manager, or is marked failed. Both outcomes pass through the room's order object, where a
 * failure gives up its place with an empty release. SetData and SetOrder must come before the run,
 * and the task owns the message until a release takes it over.
 */
#include "core/messaging/UploadFileTask.h"

#include "common/util/OHelperFile.h"
#include "core/base/LogWriter.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/UploadOrder.h"

#include <memory>

UploadFileTask::UploadFileTask(IMBusinessMngr* mngr) : m_mngr(mngr) {}

UploadFileTask::~UploadFileTask()
{
    // Still set only if Run never reached SendInTurn, for instance when the task was dropped
    // unrun. Without this the room's later messages would wait forever behind the unused place.
    if (m_order)
        SendInTurn(nullptr);
    delete m_data;
}

void UploadFileTask::SetData(IMDataMsg* data, int duration)
{
    delete m_data;
    m_data = data;
    m_duration = duration;
}

void UploadFileTask::SetOrder(UploadOrder* order, const std::string& room, uint64_t place)
{
    m_order = order;
    m_room = room;
    m_place = place;
}

// Clears m_order before using it, so a place is given up once only and the destructor finds
// nothing left to do.
void UploadFileTask::SendInTurn(std::function<void()> go)
{
    UploadOrder* order = m_order;
    m_order = nullptr;
    if (order)
        order->Ready(m_room, m_place, std::move(go));
    else if (go)
        go();
}

bool UploadFileTask::Run()
{
    CurlTask::Run();
    // The place is kept here; the destructor gives it up.
    if (!m_data || !m_mngr)
        return false;
    // Copied because the release needs them after the message itself has been handed to SendIM.
    const std::string to = m_data->to;
    const std::string id = m_data->id;
    Orvan::ERROR_CODE error = BusinessMngr::CurlErr2OrvanErr(LastCode());
    // A server that answers with an error status has not stored the file.
    if (error == Orvan::OK && HttpStatus() >= 400)
        error = Orvan::REQUEST_ERR;
    if (error != Orvan::OK) {
        LogWriter::WriteError("Upload image failed, curl code: " + std::to_string(LastCode()) +
                              ", http status: " + std::to_string(HttpStatus()));
        // Shown failed at once; the room's later messages need not wait for it.
        m_mngr->FailOwnMsg(to, id, error);
        SendInTurn(nullptr);
        return false;
    }
    const std::string& path = FilePath();
    const std::string& url = ReplyText();
    if (auto* image = dynamic_cast<IMImageData*>(m_data)) {
        image->fileName = OHelper::GetFileName(path);
        image->url = url;
        image->size = static_cast<int32_t>(OHelper::GetFileSize(path));
        image->isOriginal = 1;
    } else if (auto* audio = dynamic_cast<IMAudioData*>(m_data)) {
        audio->fileName = OHelper::GetFileName(path);
        audio->url = url;
        audio->size = static_cast<int32_t>(OHelper::GetFileSize(path));
        audio->duration = m_duration;
    }
    if (MsgDB* db = m_mngr->Db())
        db->SetMsgUrl(m_data->id, url);
    // Kept by the release until it runs, however long an earlier upload takes.
    auto data = std::make_shared<std::unique_ptr<IMDataMsg>>(m_data);
    // The release owns the message now; left set, the destructor would delete it a second time.
    m_data = nullptr;
    // The release may run after this task is gone, on the thread of another upload, so it captures
    // the manager and not the task.
    IMBusinessMngr* mngr = m_mngr;
    SendInTurn([mngr, to, id, data] {
        if (!mngr->SendIM(data->release(), kWaitMs))
            mngr->FailOwnMsg(to, id, Orvan::REQUEST_ERR);
    });
    // True means the file went up; the message may still be waiting for its turn.
    return true;
}
