/*
 * Maps the transfer module's callbacks for one offline file onto the inherited event fields, then
 * passes those on. A change of status is written to the file row before the client gets its event,
 * while plain progress goes to the client only. Errors branch off before the ordinary states, and
 * the module's final callback destroys the handler. The stanza held since construction is the
 * shared piece: completing an upload gives it away, and until then it marks a message that can
 * still fail.
 */
#include "core/filetransfer/FileEventOffline.h"
#include "core/filetransfer/ReceivedCopy.h"

#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMMsgRecords.h"

#include "common/util/OHelperFile.h"
#include "sdk/core/errors/ov_error_code_detail.h"

#include <ctime>

namespace {

// The file message's reply is awaited this long.
constexpr int kFileMessageTimeoutMs = 15000;

} // namespace

FileEventOffline::FileEventOffline(FileMngr* manager, std::unique_ptr<IMFileData> stanza)
    : m_manager(manager), m_stanza(std::move(stanza))
{}

FileEventOffline::~FileEventOffline() = default;

void FileEventOffline::on_transfer_event(ov::ft::FileTransfer* transfer)
{
    // The final state is tested before the error code, so a failed transfer also reaches the
    // cleanup. The manager pointer is copied because members are gone after the delete, and
    // transferEnds comes last because endAll may let the manager go once no transfer is counted.
    const int state = transfer->state();
    if (state == ov::ft::kStateDone) {
        FileMngr* manager = m_manager;
        delete this; // the module's last event: nothing refers to the handler any more
        manager->transferEnds();
        return;
    }
    if (transfer->error_code() != 0) {
        // The error is recorded only in the cancel state; callbacks that carry an error code in
        // another state are passed over, so they change neither row nor status.
        if (state != ov::ft::kStateCancel)
            return;
        const bool upload = transfer->is_upload();
        const bool byHand = transfer->error_code() == OV_ERR_FT_STOPPED;
        // A stopped upload gives 13 and any other upload error 12; for downloads the pair is 23
        // and 22. Only 12 goes on to fail the chat message.
        status = upload ? (byHand ? 13 : 12) : (byHand ? 23 : 22);
        error_code = transfer->error_code();
        error_text = transfer->error_message() ? transfer->error_message() : "";
        saveRecord();
        if (status == 12)
            failFileMessage();
        notifyCopy();
        return;
    }
    onState(transfer);
}

void FileEventOffline::onState(ov::ft::FileTransfer* transfer)
{
    const bool upload = transfer->is_upload();
    switch (transfer->state()) {
    case ov::ft::kStateInitialized:
        if (upload) {
            // For an upload, hash and transfer id are taken from the module here, before the row
            // is saved; sendFileMessage later puts the same two values into the stanza.
            md5 = transfer->hashvalue();
            trans_id = transfer->transid();
        } else {
            transferred = transfer->transferred();
        }
        status = upload ? 10 : 20;
        saveRecord();
        notifyCopy();
        break;
    case ov::ft::kStateQueryed:
        transferred = transfer->transferred();
        server_expires = toExpires(transfer->expire_date());
        status = upload ? 11 : 21;
        saveRecord();
        notifyCopy();
        break;
    case ov::ft::kStateTransfering:
        onProgress(transfer);
        break;
    case ov::ft::kStateCompleted:
        onCompleted(transfer);
        break;
    default:
        break;
    }
}

void FileEventOffline::onProgress(ov::ft::FileTransfer* transfer)
{
    // Nothing is saved here, so the row keeps the count of the last status change until the next
    // one. The module's progress is a fraction: 0.25 becomes 25 percent.
    transferred = transfer->transferred();
    file_size = transfer->filesize();
    percent = transfer->progress() * 100.0;
    speed = transfer->speed();
    elapsed = static_cast<double>(std::time(nullptr) - transfer->start_time());
    remaining = static_cast<double>(transfer->remaining()) / speed;
    notifyCopy();
}

void FileEventOffline::onCompleted(ov::ft::FileTransfer* transfer)
{
    status = 1;
    transferred = transfer->transferred();
    if (transfer->is_upload()) {
        finish_time = static_cast<int64_t>(std::time(nullptr));
    } else {
        // The module may name another file with the same content: the
        // requested path gets a copy of it when it lies in another folder,
        // without overwriting what the user keeps there.
        const std::string held = transfer->local_path();
        // Only the folders are compared. With /a/x requested and /a/y held, the row simply takes
        // /a/y; with /b/x requested, placeReceivedCopy decides the final path. Either way
        // local_path is settled before saveRecord writes it.
        if (OHelper::GetParentPath(held) != OHelper::GetParentPath(local_path))
            local_path = placeReceivedCopy(held, local_path, replaceTarget);
        else
            local_path = held;
    }
    saveRecord();
    if (transfer->is_upload())
        sendFileMessage();
    notifyCopy();
}

void FileEventOffline::saveRecord()
{
    OrvanDataModel* model = m_manager->DataModel();
    if (!model)
        return;
    Orvan::FileInfo info = getOfflineFileEventInfo();
    model->GetMsgDB().SaveFileInfo(info);
}

void FileEventOffline::sendFileMessage()
{
    // Releasing the stanza hands it to sendToIM and leaves the member null, so a second call sends
    // nothing and failFileMessage no longer acts.
    if (mode == 3 || !m_stanza)
        return;
    m_stanza->file.name = file_name;
    m_stanza->file.fileId = trans_id;
    m_stanza->file.hash = md5;
    m_stanza->file.size = file_size;
    m_stanza->file.expires = static_cast<uint64_t>(server_expires);
    m_manager->sendToIM(m_stanza.release(), kFileMessageTimeoutMs);
}

void FileEventOffline::failFileMessage()
{
    // Needs an upload announced by a message (mode 0), a stanza not yet sent and a message id; the
    // stanza itself stays here and is freed with the handler.
    if (mode == 0 && m_stanza && !msg_id.empty())
        m_manager->failFileMessage(m_stanza->to, msg_id);
}

void FileEventOffline::notifyCopy()
{
    // The client owns what it is given, while this handler lives on and keeps changing, so a
    // separate object with just the FileEvent part is sent.
    m_manager->Notify(new FileEvent(static_cast<const FileEvent&>(*this)));
}
