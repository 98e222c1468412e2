/*
 * Declares the adapter through which messaging code reaches the client without depending on its
 * managers' classes. It holds nothing but a pointer to the client, and every call is passed on
 * from there.
 */
#pragma once

#include "core/messaging/IMsgMngrPeers.h"

class OrvanClient;

// The messaging manager's view of the client's other managers and upload
// addresses. File transfers need the file-transfer module's transfers, which
// this build does not have: they report -1 (no transfer module).
class ClientMsgPeers : public IMsgMngrPeers {
public:
    // Takes a client that must not be null and must outlive this object.
    explicit ClientMsgPeers(OrvanClient* client);
    ~ClientMsgPeers() override;

    std::string GetUserNameFromDB(uint32_t uid) override;
    void UpdateUserName(uint32_t uid, const std::string& name) override;
    // Overwrites names when a user manager exists and leaves it alone otherwise.
    void GetUserNameList(const std::vector<uint32_t>& uids,
                         std::vector<std::pair<uint32_t, std::string>>& names) override;
    bool IsOrgAdmin(uint32_t uid, uint32_t root_group_id) override;

    int SendOfflineFile(IMFileData* data, const std::string& room_id, const std::string& path,
                        const FileMsgStore& store_msg) override;
    int SendOnlineP2PFile(IMP2PFTAskData* data, const std::string& room_id, const std::string& msg_id,
                          const std::string& path, const OHelper::fs::stcFileInfo& info) override;
    int SendOnlineP2PFolder(IMP2PFTAskData* data, const std::string& room_id, const std::string& msg_id,
                            const std::string& path) override;
    int NotifyFileManager(const IMData::file_t& file, const std::string& msg_id) override;
    int P2PNotifyFileManager(IMP2PFTAskData* offer, const std::string& msg_id) override;
    // True also when there is no file manager.
    bool P2PPeerAnswered(const std::string& msg_id, bool is_sender) override;

    std::string UploadImageUrlForChat() override;
    std::string UploadImageUrl() override;
    std::string UploadAudioUrl() override;

private:
    // Not owned: the destructor leaves it alone.
    OrvanClient* m_client;
};
