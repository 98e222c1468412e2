/*
 * Forwards the messaging manager's requests to the user manager, the file manager, the user
 * database or the client itself. The target is fetched from the client anew on every call, so a
 * manager that appears or goes away later is noticed. If it is absent, the method answers with a
 * neutral value: an empty name, false, -1, or an unchanged output list.
 */
#include "core/client/ClientMsgPeers.h"

#include "core/filetransfer/FileMngr.h"
#include "core/client/OrvanClient.h"
#include "core/client/UserMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"

#include <algorithm>

namespace {

// FileMngr::P2PnotifyFileManager returns -1 for a rejected offer as well, so the value alone does
// not tell a caller which of the two happened.
constexpr int kNoTransferModule = -1;

} // namespace

// The client must not be null: the methods use the pointer without a check.
ClientMsgPeers::ClientMsgPeers(OrvanClient* client) : m_client(client) {}

ClientMsgPeers::~ClientMsgPeers() = default;

std::string ClientMsgPeers::GetUserNameFromDB(uint32_t uid)
{
    UserMngr* users = m_client->UsrMngr();
    return users ? users->GetUserNameFromDB(uid) : std::string();
}

void ClientMsgPeers::UpdateUserName(uint32_t uid, const std::string& name)
{
    if (UserMngr* users = m_client->UsrMngr())
        users->UpdateUserName(uid, name);
}

void ClientMsgPeers::GetUserNameList(const std::vector<uint32_t>& uids,
                                     std::vector<std::pair<uint32_t, std::string>>& names)
{
    // The result replaces whatever names held; without a user manager the caller's old content
    // stays, so pass in an empty list.
    if (UserMngr* users = m_client->UsrMngr())
        names = users->GetUserNameList(uids);
}

bool ClientMsgPeers::IsOrgAdmin(uint32_t uid, uint32_t root_group_id)
{
    OrvanDataModel* model = m_client->DataModel();
    UserDB* db = model ? &model->GetUserDB() : nullptr;
    // Without a data model nobody counts as an administrator, so a right that depends on this is
    // withheld.
    if (!db)
        return false;
    const std::vector<unsigned> admins = db->GetOrgAdmins(root_group_id);
    return std::find(admins.begin(), admins.end(), uid) != admins.end();
}

int ClientMsgPeers::SendOfflineFile(IMFileData* data, const std::string& room_id, const std::string& path,
                                    const FileMsgStore& store_msg)
{
    FileMngr* files = m_client->FTMngr();
    return files ? files->sendOfflineFile(data, room_id, path, store_msg) : kNoTransferModule;
}

int ClientMsgPeers::SendOnlineP2PFile(IMP2PFTAskData* ask, const std::string& room_id,
                                      const std::string& msg_id, const std::string& path,
                                      const OHelper::fs::stcFileInfo& info)
{
    FileMngr* files = m_client->FTMngr();
    return files ? files->sendOnlineP2PFile(ask, room_id, msg_id, path, info) : kNoTransferModule;
}

int ClientMsgPeers::SendOnlineP2PFolder(IMP2PFTAskData* ask, const std::string& room_id,
                                        const std::string& msg_id, const std::string& path)
{
    FileMngr* files = m_client->FTMngr();
    return files ? files->sendOnlineP2PFolder(ask, room_id, msg_id, path) : kNoTransferModule;
}

int ClientMsgPeers::NotifyFileManager(const IMData::file_t& file, const std::string& msg_id)
{
    FileMngr* files = m_client->FTMngr();
    return files ? files->notifyFileManager(file, msg_id) : kNoTransferModule;
}

int ClientMsgPeers::P2PNotifyFileManager(IMP2PFTAskData* offer, const std::string& msg_id)
{
    FileMngr* files = m_client->FTMngr();
    return files ? files->P2PnotifyFileManager(offer, msg_id) : kNoTransferModule;
}

bool ClientMsgPeers::P2PPeerAnswered(const std::string& msg_id, bool is_sender)
{
    FileMngr* files = m_client->FTMngr();
    // Unlike the transfer calls, a missing file manager gives true here, so callers treat the
    // peer's answer as accepted.
    return !files || files->P2PPeerAnswered(msg_id, is_sender);
}

std::string ClientMsgPeers::UploadImageUrlForChat()
{
    return m_client->UploadImageUrlForChat();
}

std::string ClientMsgPeers::UploadImageUrl()
{
    return m_client->UploadImageUrl();
}

std::string ClientMsgPeers::UploadAudioUrl()
{
    return m_client->UploadAudioUrl();
}
