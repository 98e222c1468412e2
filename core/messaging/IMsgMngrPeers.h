#pragma once

#include "core/im/IMData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace OHelper::fs {
struct stcFileInfo;
}
class IMFileData;
class IMP2PFTAskData;

// What the messaging manager asks of the client's other managers (users,
// organisations, files) and of its upload addresses.
class IMsgMngrPeers {
public:
    virtual ~IMsgMngrPeers() = default;

    virtual std::string GetUserNameFromDB(uint32_t uid) = 0;
    virtual void UpdateUserName(uint32_t uid, const std::string& name) = 0;
    // (uid, name) of the users the directory knows, by the names' pinyin.
    virtual void GetUserNameList(const std::vector<uint32_t>& uids,
                                 std::vector<std::pair<uint32_t, std::string>>& names) = 0;
    virtual bool IsOrgAdmin(uint32_t uid, uint32_t root_group_id) = 0;

    // The file-transfer manager: record ids, -1 without a transfer module, -2 refused.
    // An offline file is recorded, store_msg gets its record id and stores the
    // message, and only then does the upload start (not at all when store_msg
    // returns false); store_msg is not called for a refused file.
    using FileMsgStore = std::function<bool(int file_id)>;
    virtual int SendOfflineFile(IMFileData* data, const std::string& room_id, const std::string& path,
                                const FileMsgStore& store_msg) = 0;
    virtual int SendOnlineP2PFile(IMP2PFTAskData* data, const std::string& room_id, const std::string& msg_id,
                                  const std::string& path, const OHelper::fs::stcFileInfo& info) = 0;
    virtual int SendOnlineP2PFolder(IMP2PFTAskData* data, const std::string& room_id,
                                    const std::string& msg_id, const std::string& path) = 0;
    virtual int NotifyFileManager(const IMData::file_t& file, const std::string& msg_id) = 0;
    virtual int P2PNotifyFileManager(IMP2PFTAskData* offer, const std::string& msg_id) = 0;
    // The peer's answer ends the direct transfer of the message on this side:
    // true when it is the transfer's outcome to record, false when the
    // transfer had already ended here.
    virtual bool P2PPeerAnswered(const std::string& msg_id, bool is_sender)
    {
        (void)msg_id;
        (void)is_sender;
        return true;
    }

    virtual std::string UploadImageUrlForChat() = 0;
    virtual std::string UploadImageUrl() = 0;
    virtual std::string UploadAudioUrl() = 0;
};
