/*
 * Keeps the settings for file transfers and passes them to the SDK's transfer module, and turns
 * incoming peer-to-peer offers into stored file records. An offer is checked, saved in the message
 * database, and its channel is then kept in memory under the record's id, where GetP2pCh and
 * GetP2pIsfolder find it. One mutex guards the addresses, proxy and database path, a second the
 * channels, a third the count of live transfers. Methods that need the module or the database test
 * for it first.
 */
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/SdkP2PTunnels.h"
#include "core/im/IMP2PRecords.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"

#include "sdk/core/manager/imanager.h"
#include "sdk/ft/ift_module.h"

#include <algorithm>
#include <chrono>

FileMngr::FileMngr(OrvanClient* client)
    : BusinessMngr(client), m_p2pTunnels(std::make_shared<SdkP2PTunnels>())
{
    if (client) {
        m_sdk = client->GetSDKMgr();
        m_module = client->GetFtMdl();
    }
}

FileMngr::~FileMngr()
{
    // Running transfers report to this manager until their last event;
    // direct ones are waited for to the end.
    cancelAllOnline();
    // Cancelling and stopping come before the wait so that the count can fall to zero. The wait
    // gives up m_liveMutex meanwhile and lasts at most 30 seconds.
    stopAll();
    std::unique_lock<std::mutex> lock(m_liveMutex);
    m_liveChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_liveTransfers == 0; });
}

void FileMngr::initFtdb()
{
    const std::string account = Client() ? Client()->GetUserPath() : std::string();
    // Without a user path there is no place for the database, and the stored path stays as it was.
    if (account.empty())
        return;
    const std::string folder = account + "/Drop/db";
    if (!OHelper::fs::exists_directory(folder)) {
        // The parent folder is made first, then db inside it.
        OHelper::fs::create_directory(account + "/Drop");
        OHelper::fs::create_directory(folder);
    }
    const std::string path = folder + "/ft.db";
    if (m_module) {
        m_module->open_db(path.c_str());
        // A file the module has just made (or one that cannot be examined).
        if (OHelper::GetFileSize(path) == 0)
            m_module->create_tables();
    }
    // Locked for the assignment alone, so readers of the path are not held up by the disk work
    // above. The path is kept even without a module.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ftdbPath = path;
}

// The inner block ends the lock before applyProxy, which takes the same non-recursive mutex;
// calling it with the lock held would deadlock. setProxyInfo follows the same pattern.
void FileMngr::setFileServer(const std::string& host, uint16_t port)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fileHost = host;
        m_filePort = port;
    }
    if (m_module)
        m_module->set_server(host.c_str(), port);
    applyProxy();
}

void FileMngr::setProxyInfo(int16_t type, const std::string& host, uint16_t port, const std::string& user,
                            const std::string& password)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_proxyType = type;
        m_proxyHost = host;
        m_proxyPort = port;
        m_proxyUser = user;
        m_proxyPassword = password;
    }
    applyProxy();
}

void FileMngr::applyProxy()
{
    if (!m_module)
        return;
    // Held during the module call because the c_str pointers refer to the members, and a
    // setProxyInfo on another thread could replace those strings.
    std::lock_guard<std::mutex> lock(m_mutex);
    // The module takes an empty host or port 0 as no proxy.
    m_module->set_proxy(m_proxyHost.c_str(), m_proxyPort, m_proxyType, m_proxyUser.c_str(),
                        m_proxyPassword.c_str());
}

ov::ILOG* FileMngr::GetSDKLog()
{
    return m_sdk ? m_sdk->log() : nullptr;
}

void FileMngr::setStunServer(const std::string& host, uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stunHost = host;
    m_stunPort = port;
}

// Returns a copy made under the lock, so the caller's text is unaffected by a later change. The
// other getters do the same.
std::string FileMngr::FtdbPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ftdbPath;
}

std::string FileMngr::FileServerHost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileHost;
}

uint16_t FileMngr::FileServerPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filePort;
}

std::string FileMngr::StunServerHost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stunHost;
}

uint16_t FileMngr::StunServerPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stunPort;
}

int FileMngr::P2PnotifyFileManager(const IMP2PFTAskData* ask, const std::string& msgId)
{
    return P2PdealOfflineFile(ask, msgId);
}

// Returns 0 for a usable offer and -1 for a null one or one without a file name or id.
// P2PdealOfflineFile relies on this null check before it reads the offer.
int FileMngr::P2PcheckIMFileInfo(const IMP2PFTAskData* ask, const std::string& msgId)
{
    if (!ask)
        return -1;
    if (ask->fileName.empty()) {
        LogWriter::WriteInfor("FileMngr::P2PcheckIMFileInfo file name empty!,msg is" + msgId + "\r\n");
        return -1;
    }
    if (ask->fileId.empty()) {
        LogWriter::WriteInfor("FileMngr::P2PcheckIMFileInfo file_id empty!,msg is" + msgId + "\r\n");
        return -1;
    }
    return 0;
}

int FileMngr::P2PdealOfflineFile(const IMP2PFTAskData* ask, const std::string& msgId)
{
    if (P2PcheckIMFileInfo(ask, msgId) != 0)
        return -1;
    if (!DataModel()) {
        LogWriter::WriteInfor("FileMngr::P2PdealOfflineFile db invalid!\r\n");
        return -1;
    }
    Orvan::FileInfo info;
    info.trans_id = ask->fileId;
    // A folder is marked by a trailing backslash, and the next line turns slashes round: the
    // folder "docs/a" is saved as "docs\a\".
    info.file_name = ask->isFolder ? ask->fileName + "\\" : ask->fileName;
    std::replace(info.file_name.begin(), info.file_name.end(), '/', '\\');
    info.file_size = ask->size;
    info.server_expires = ask->expires;
    info.offline = 0;
    info.finished = 0;
    // Nothing here assigns info.id, yet the channel entry, the log and the return value use it, so
    // the save has to come first to supply it.
    DataModel()->GetMsgDB().SaveFileInfo(info);
    StoreP2pInitInfo(info.id, ask);
    LogWriter::WriteInfor("FileMngr::P2PdealOfflineFile fileinfo.id = " + std::to_string(info.id) +
                          "msg id = " + msgId + "\r\n");
    return info.id;
}

// The offer must not be null. Storing again under the same id replaces the earlier entry.
void FileMngr::StoreP2pInitInfo(int fileId, const IMP2PFTAskData* ask)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_p2pChannels[fileId] = {ask->isFolder, ask->channel};
}

// An unknown id gives a default-constructed channel, not an error.
Orvan::stP2PChannel FileMngr::GetP2pCh(int fileId)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto found = m_p2pChannels.find(fileId);
    return found != m_p2pChannels.end() ? found->second.second : Orvan::stP2PChannel();
}

// 0 stands both for a plain file and for an id that was not stored.
int FileMngr::GetP2pIsfolder(int fileId)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto found = m_p2pChannels.find(fileId);
    return found != m_p2pChannels.end() ? found->second.first : 0;
}
