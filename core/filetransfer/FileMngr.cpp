// The file-transfer manager itself: its servers and proxy, the account's
// transfer database folder, and its end, which waits for every transfer.
#include "core/filetransfer/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/SdkP2PTunnels.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperFile.h"

#include "sdk/core/manager/imanager.h"
#include "sdk/ft/ift_module.h"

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
    endAll();
}

void FileMngr::endAll()
{
    // Running transfers report to this manager until their last event: each
    // is ended first, then waited for to the end, so that none outlives it.
    cancelAllOnline();
    stopAll();
    std::unique_lock<std::mutex> lock(m_liveMutex);
    m_liveChanged.wait(lock, [this] { return m_liveTransfers == 0; });
}

void FileMngr::initFtdb()
{
    const std::string account = Client() ? Client()->GetUserPath() : std::string();
    if (account.empty())
        return;
    removeLeftPartials();
    const std::string folder = account + "/Drop/db";
    if (!OHelper::fs::exists_directory(folder)) {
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ftdbPath = path;
}

void FileMngr::removeLeftPartials()
{
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    // Their rows have just been failed; what they had received goes with them.
    for (const auto& [local, transId] : model->GetMsgDB().TakeLeftReceives())
        if (!local.empty() && local.front() == '/')
            p2pfile::removeTree(OHelper::fs::transfer_partial_path(local, transId));
}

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
