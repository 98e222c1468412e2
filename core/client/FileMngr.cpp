#include "core/client/FileMngr.h"

#include "core/client/OrvanClient.h"

#include "common/util/FsOperations.h"

FileMngr::FileMngr(OrvanClient* client) : BusinessMngr(client)
{
    if (client) {
        m_sdk = client->GetSDKMgr();
        m_module = client->GetFtMdl();
    }
}

FileMngr::~FileMngr() = default;

void FileMngr::initFtdb()
{
    const std::string account = Client() ? Client()->GetUserPath() : std::string();
    if (account.empty())
        return;
    const std::string folder = account + "/Drop/db";
    if (!OHelper::fs::exists_directory(folder)) {
        OHelper::fs::create_directory(account + "/Drop");
        OHelper::fs::create_directory(folder);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ftdbPath = folder + "/ft.db";
}

void FileMngr::setFileServer(const std::string& host, uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileHost = host;
    m_filePort = port;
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
