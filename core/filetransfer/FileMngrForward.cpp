// Forwarding an uploaded file to further rooms: new file messages that refer
// to the same file row, so the receivers download the same transfer.
#include "core/filetransfer/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/CppStanza.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperFile.h"

#include <cstdlib>
#include <memory>

namespace {

const int kForwardTimeoutMs = 15000;

} // namespace

// The text of a file message is the decimal id of its file row, so the text "42" leads to row 42.
// Without a data model or a stored message an empty row is returned.
Orvan::FileInfo FileMngr::GetFileData(const std::string& msgId)
{
    Orvan::RoomMsg msg;
    OrvanDataModel* model = DataModel();
    if (!model || !model->GetMsgDB().GetMsg(msgId, msg))
        return Orvan::FileInfo();
    return readFile(atoi(msg.text.c_str()));
}

int FileMngr::forwardFile(std::string, const std::string& msgId, std::vector<ForwardInfo>& targets)
{
    Orvan::RoomMsg msg;
    OrvanDataModel* model = DataModel();
    // The type is tested before the text is used, because only a message of type 5 carries a row
    // id there; another message's text could happen to start with digits.
    if (!model || !model->GetMsgDB().GetMsg(msgId, msg) || msg.type != 5) {
        LogWriter::WriteInfor("FileMngr::forwardFile no file message " + msgId + "\r\n");
        return 2;
    }
    return forwardRow(atoi(msg.text.c_str()), targets);
}

int FileMngr::forwardFile(std::string, int fileId, std::vector<ForwardInfo>& targets)
{
    return forwardRow(fileId, targets);
}

// All conditions are checked before the first send, so a return of 2 means that no target was
// touched and nothing went out. A row whose path is a folder is refused too.
int FileMngr::forwardRow(int fileId, std::vector<ForwardInfo>& targets)
{
    Orvan::FileInfo row = readFile(fileId);
    IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr;
    if (row.id == 0 || !messaging || !OHelper::IsFileExist(row.file_path) ||
        OHelper::IsDirExist(row.file_path)) {
        LogWriter::WriteInfor("FileMngr::forwardFile no local file for row " + std::to_string(fileId) +
                              "\r\n");
        return 2;
    }
    // With no targets the row keeps its recorded state.
    if (!targets.empty()) {
        row.finished = 1;
        row.offline = 1;
        saveFile(row);
    }
    for (ForwardInfo& target : targets) {
        IMFileData* data = nullptr;
        const IMBusinessMngr::SendResult sent =
            messaging->SendFile(target.roomId, static_cast<Orvan::ROOM_TYPE>(target.roomType), row.id, data);
        // The outcome is written back into the caller's list, so each entry ends up with its own
        // message id and time but the shared row id.
        target.msgId = sent.first;
        target.time = static_cast<int64_t>(sent.second);
        target.fileId = row.id;
        data->file.name = row.file_name;
        data->file.fileId = row.trans_id;
        data->file.hash = row.file_md5;
        data->file.size = row.file_size;
        data->file.expires = static_cast<uint64_t>(row.server_expires);
        // The text has to be taken before sendToIM, which takes over data and may delete it at
        // once.
        if (std::unique_ptr<CppStanza> stanza = data->BuildStanza())
            target.stanza = stanza->ToText();
        sendToIM(data, kForwardTimeoutMs);
    }
    return 0;
}
