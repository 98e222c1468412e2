/*
 * Owns the data model and the managers and drives them from start to shutdown. Init reads the
 * configuration, starts the management client, opens the data model and only then creates the
 * managers. An account is set, or selected and opened later, which prepares its folder, the
 * transfer database and the SDK. Shutdown goes through Stop, which tells the workers to end, and
 * Wait, which joins them. The path getters ask the data model, and the upload URLs are built from
 * the file server URL and the current user.
 */
#include "core/client/OrvanClient.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/ModuleLog.h"
#include "core/base/ThreadPoolV2.h"
#include "core/client/ClientMsgPeers.h"
#include "core/client/LwBusiness.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/OrvanEvent.h"
#include "core/client/ProgramDir.h"
#include "core/client/UserMngr.h"
#include "core/cms/CMSClient.h"
#include "core/cms/ClientConfig.h"
#include "core/cms/CoreGlobals.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/IMClient.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/FsOperations.h"
#include "common/util/OHelperTime.h"
#include "sdk/core/manager/imanager.h"
#include "sdk/ft/ift_module.h"
#include "sdk/litework/ilite_work_module.h"

OrvanClient::OrvanClient(const OSUserPathsApi& paths) : m_paths(paths) {}

OrvanClient::~OrvanClient()
{
    // Transfers write into the store and talk through the session: they end first.
    m_fileMngr.reset();
    // Own messages still queued are stored while the store is open.
    if (m_imMngr)
        m_imMngr->FlushSends();
    // Managers register themselves with these two clients as handlers, so the clients go before
    // the managers do.
    CMSClient::Destroy();
    IMClient::Delete();
    m_dataModel.reset();
    m_lwMngr.reset();
    m_msgPeers.reset();
    m_imMngr.reset();
    m_orgMngr.reset();
    m_userMngr.reset();
}

// Takes ownership of the event. This implementation passes it to nobody and just frees it; null is
// ignored.
void OrvanClient::NotifyEvent(OrvanEvent* event)
{
    if (event)
        event->Delete();
}

// The object must have been made with new and must not be used after this call.
void OrvanClient::Delete()
{
    delete this;
}

// The order matters: LoadConfig supplies the server URL and folder name used by the two steps that
// can fail. On false the managers do not exist, which is why other methods test their pointers.
bool OrvanClient::Init(int major, int minor, int patch)
{
    m_sdk = manager();
    if (m_sdk) {
        m_ftModule = dynamic_cast<ov::ft::IFTModule*>(m_sdk->module("ft"));
        m_lwModule = dynamic_cast<ov::litework::ILiteWorkModule*>(m_sdk->module("litework"));
    }
    LwBusiness::PublishWorkModule(m_lwModule);
    // The local clock serves as the server time at startup.
    OHelper::SetServerTime(OHelper::GetTimeMs());
    LogWriter::Instance().SetLogSwitch(true);
    LogWriter::Instance().SetPrintConsole(false);
    // libcurl is loaded and initialised at the first request, after the
    // login window shows (CurlHttpClient).
    SetAppVersionGlobals(major, minor, patch);
    LoadConfig();
    SetLwLogHtmlPth();
    if (!CMSClient::Instance()->Init(m_cmsUrl.c_str()))
        return false;
    m_dataModel = std::make_shared<OrvanDataModel>(m_paths);
    m_dataModel->SetTemplateDir(ProgramDir());
    if (!m_dataModel->Init(m_dataFolderName))
        return false;
    CreateManagers();
    CheckNetworkProxy();
    return true;
}

void OrvanClient::CreateManagers()
{
    m_userMngr = std::make_shared<UserMngr>(this);
    m_orgMngr = std::make_shared<OrganizationMngr>(this);
    m_imMngr = std::make_shared<IMBusinessMngr>(this);
    m_lwMngr = std::make_shared<LwBusiness>(this);
    m_fileMngr = std::make_shared<FileMngr>(this);
    // Needs the STUN values that LoadConfig read earlier.
    m_fileMngr->setBuiltInStunServer(m_stunHost, m_stunPort);
    m_msgPeers = std::make_shared<ClientMsgPeers>(this);
    m_imMngr->SetPeers(m_msgPeers.get());
}

void OrvanClient::LoadConfig()
{
    const ClientConfig config = ClientConfig::Load(ProgramDir());
    m_cmsUrl = config.cms_url;
    m_webUrl = config.web_url;
    m_dataFolderName = config.data_folder_name;
    m_sdkLogLevel = config.sdk_loglevel;
    m_stunHost = config.stun_host;
    m_stunPort = config.stun_port;
    // The IM session takes the same TLS settings as the HTTP client.
    config.ApplyTls();
}

void OrvanClient::SetLwLogHtmlPth()
{
    const std::string path = ClientConfig::FindLwLogHtml(ProgramDir());
    // When no file is found, the path keeps its earlier value.
    if (!path.empty())
        m_lwLogHtmlPath = path;
}

// Direct transfers end before the switch, while the data model still describes the old account.
// The folder is prepared right away, whereas SelectAccount leaves that to OpenAccount.
void OrvanClient::SetAccount(const std::string& account)
{
    if (!m_dataModel)
        return;
    EndDirectTransfers();
    m_dataModel->SetAccount(account);
    PrepareAccountFolder();
}

void OrvanClient::SelectAccount(const std::string& account)
{
    if (!m_dataModel)
        return;
    EndDirectTransfers();
    m_dataModel->SelectAccount(account);
}

// Needs a data model; both callers check for one first.
void OrvanClient::EndDirectTransfers()
{
    // Only when the account may change: a signed-in one stays.
    if (m_fileMngr && !m_dataModel->IsAccountInUse())
        m_fileMngr->cancelAllOnline();
}

// The folder is prepared only when this call really opened the account. If it is already open, or
// opening fails, nothing more happens.
void OrvanClient::OpenAccount()
{
    if (m_dataModel && !m_dataModel->IsAccountOpen() && m_dataModel->OpenAccount())
        PrepareAccountFolder();
}

// Without a user path there is nothing to prepare. For a user path of /data/42 the SDK is started
// on /data/42/Drop, which is created first if missing.
void OrvanClient::PrepareAccountFolder()
{
    const std::string folder = GetUserPath();
    if (folder.empty())
        return;
    const std::string drop = folder + "/Drop";
    if (!OHelper::fs::exists_directory(drop))
        OHelper::fs::create_directory(drop);
    if (m_fileMngr)
        m_fileMngr->initFtdb();
    if (ov::IManager* sdk = manager()) {
        sdk->init(drop.c_str(), m_sdkLogLevel);
        sdk->log()->info("OrvanCore", "after init sdk log");
    }
}

// Only asks the session and the thread pool to end; Wait then blocks until they have.
void OrvanClient::Stop()
{
    // Own messages still queued are stored and handed to the session before it ends.
    if (m_imMngr)
        m_imMngr->FlushSends();
    IMClient::Instance()->Shutdown();
    ThreadPoolV2::Instance().Stop();
}

// Call after Stop. The session and pool threads are joined first, then the work requests and
// transfers are waited for.
void OrvanClient::Wait()
{
    IMClient::Instance()->Join();
    ThreadPoolV2::Instance().Join();
    // Work requests still running report to the managers: they end first.
    if (m_lwModule)
        m_lwModule->wait_idle();
    // So do file transfers, while the account's store is open.
    if (m_fileMngr)
        m_fileMngr->endAll();
}

// The store closes last, because the flush still writes queued messages into it.
void OrvanClient::CloseAccount()
{
    if (!m_dataModel)
        return;
    if (m_imMngr)
        m_imMngr->FlushSends();
    // The work module's results of this account go nowhere after this, nor
    // does anything of its direct transfers.
    if (m_lwModule)
        m_lwModule->close_db();
    if (m_fileMngr)
        m_fileMngr->cancelAllOnline();
    m_dataModel->CloseAccount();
}

// This and the other path getters return an empty string before Init has created the data model.
std::string OrvanClient::GetOrvanPath() const
{
    return m_dataModel ? m_dataModel->GetOrvanPath() : std::string();
}

std::string OrvanClient::GetUserPath() const
{
    return m_dataModel ? m_dataModel->GetUserPath() : std::string();
}

std::string OrvanClient::GetImagePath() const
{
    return m_dataModel ? m_dataModel->GetImagePath() : std::string();
}

std::string OrvanClient::GetAudioPath() const
{
    return m_dataModel ? m_dataModel->GetAudioPath() : std::string();
}

std::string OrvanClient::GetMsgImagePath(const std::string& name, const std::string& ext)
{
    return m_dataModel ? m_dataModel->GetImageFilePath(name, ext) : std::string();
}

std::string OrvanClient::GetMsgAudioPath(const std::string& msg_id)
{
    return m_dataModel ? m_dataModel->GetAudioFilePath(msg_id) : std::string();
}

void OrvanClient::SetIMServer(const std::string& host, int port)
{
    m_imHost = host;
    m_imPort = port;
}

void OrvanClient::SetFileServer(const std::string& url)
{
    m_fileServerUrl = url;
}

void OrvanClient::SetLiteWorkServer(const std::string& host, int port, const std::string& protocol)
{
    m_lwHost = host;
    m_lwPort = port;
    m_lwProtocol = protocol;
}

// Replaces the global version numbers that Init set; nothing is kept in this object.
void OrvanClient::SetAppVersion(int major, int minor, int patch)
{
    SetAppVersionGlobals(major, minor, patch);
}

// Joins without adding or removing slashes, so the server URL must not end in one. For user 42 the
// result ends in /upload/upload.do?uid=42, and callers append further parameters with an
// ampersand. The user id is read at each call, so a URL built earlier keeps the earlier user.
std::string OrvanClient::UploadUrlBase() const
{
    return m_fileServerUrl + "/upload/upload.do?uid=" + std::to_string(GetMyUserId());
}

std::string OrvanClient::UploadImageUrl() const
{
    return UploadUrlBase() + "&type=compress&thumb=thumb";
}

// Differs from UploadImageUrl only by version=3.
std::string OrvanClient::UploadImageUrlForChat() const
{
    return UploadUrlBase() + "&type=compress&thumb=thumb&version=3";
}

std::string OrvanClient::UploadLiteWorkImageUrl() const
{
    return UploadUrlBase() + "&type=compress&thumb=thumb&serviceType=litework&version=3";
}

std::string OrvanClient::UploadAudioUrl() const
{
    return UploadUrlBase();
}
