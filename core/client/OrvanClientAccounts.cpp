// Accounts, the passport, the network proxy and the version check of the client.
#include "core/client/OrvanClient.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/client/BusinessMngr.h"
#include "core/filetransfer/FileMngr.h"
#include "core/cms/CMSAppVersionData.h"
#include "core/db/AppDB.h"
#include "core/db/OrvanDataModel.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperFile.h"
#include "sdk/litework/ilite_work_module.h"

namespace {

// The one type value in a stored NetworkProxy that TryNetworkProxy goes on to test; a stored 0
// means no proxy.
constexpr int kProxySocks = 2;
// The SDK's number of a SOCKS5 proxy.
constexpr int kSdkSocks5 = 5;

} // namespace

std::string OrvanClient::GetAccount() const
{
    return m_dataModel ? m_dataModel->account : std::string();
}

void OrvanClient::SetPassword(const std::string& password)
{
    if (m_dataModel)
        m_dataModel->password = password;
}

std::string OrvanClient::GetPassword() const
{
    return m_dataModel ? m_dataModel->password : std::string();
}

void OrvanClient::SetLoginOption(int option)
{
    if (m_dataModel)
        m_dataModel->SetLoginOption(option);
}

std::vector<std::string> OrvanClient::GetAccounts() const
{
    // The list stays empty when there is no data model or the account database is not open, so a
    // caller can't tell that from having no accounts.
    std::vector<std::string> accounts;
    AppDB* db = m_dataModel ? &m_dataModel->GetAppDB() : nullptr;
    if (!db || !db->IsOpen())
        return accounts;
    for (const Orvan::AccountInfo& info : db->GetAccounts())
        accounts.push_back(info.mobile);
    return accounts;
}

bool OrvanClient::GetAccountInfo(const std::string& account, Orvan::AccountInfo& info) const
{
    AppDB* db = m_dataModel ? &m_dataModel->GetAppDB() : nullptr;
    // The checks run left to right, so the database is queried only when it exists and is open.
    return db && db->IsOpen() && db->GetAccountByMobile(account, info);
}

std::string OrvanClient::GetAccountPhoto(const std::string& account) const
{
    return m_dataModel ? m_dataModel->GetAccountPhoto(account) : std::string();
}

bool OrvanClient::RemoveAccount(const std::string& account, bool remove_data)
{
    // The text names a folder of the data folder: nothing else may be reached.
    if (!m_dataModel || !OrvanDataModel::IsPlainAccount(account))
        return false;
    // The password goes in both modes. With remove_data false this is the whole job, and the
    // result is true whether or not the account was known.
    m_dataModel->ClearAccountPassword(account);
    if (!remove_data)
        return true;
    // Another account's folder goes without closing the current account.
    if (account == m_dataModel->account)
        CloseAccount();
    // Looked up only after CloseAccount, which closes the databases and releases the lock file
    // kept for the current account. An empty folder name counts as failure and never reaches
    // RemoveDir.
    const std::string folder = m_dataModel->GetAccountFolder(account);
    return !folder.empty() && OHelper::RemoveDir(folder);
}

bool OrvanClient::IsAnotherLogined(const std::string& account)
{
    return m_dataModel && m_dataModel->IsAccountLocked(account);
}

uint32_t OrvanClient::GetMyUserId() const
{
    return m_dataModel ? m_dataModel->GetCurrentUid() : 0;
}

const char* OrvanClient::GetPassportToken() const
{
    // Valid until this thread's next call: a new login may replace the token.
    thread_local std::string token;
    // GetToken returns a copy by value; kept in a plain local, it would be gone before the caller
    // could read the pointer.
    token = GetToken();
    return token.c_str();
}

std::string OrvanClient::GetToken() const
{
    return m_dataModel ? m_dataModel->GetCurrentUser().token : std::string();
}

uint64_t OrvanClient::GetPassportExpires() const
{
    return m_dataModel ? m_dataModel->GetCurrentUser().expires : 0;
}

bool OrvanClient::IsAfterLogin(const uint64_t& time_ms)
{
    // Strictly later: a time equal to the login time gives false. Before a login the stored time
    // is 0, so every time above 0 passes.
    return m_dataModel && time_ms > static_cast<uint64_t>(m_dataModel->GetLoginTime());
}

int64_t OrvanClient::GetLoginTime() const
{
    return m_dataModel ? m_dataModel->GetLoginTime() : 0;
}

Orvan::NetworkProxy OrvanClient::GetNetworkProxy() const
{
    return m_dataModel ? m_dataModel->GetNetworkProxy() : Orvan::NetworkProxy();
}

bool OrvanClient::SetNetworkProxy(const Orvan::NetworkProxy& proxy)
{
    if (m_dataModel)
        m_dataModel->SetNetworkProxy(proxy);
    // The result says whether a proxy is in use now, not whether the settings were stored. Type 0
    // therefore turns the proxy off everywhere and returns false.
    if (proxy.type != 0)
        return CheckNetworkProxy();
    CurlHttpClient::EnableProxy(false);
    ApplyModuleProxy(false);
    return false;
}

bool OrvanClient::CheckNetworkProxy()
{
    const bool inUse = TryNetworkProxy();
    // Applied on failure too, so that the modules drop a proxy they were given earlier.
    ApplyModuleProxy(inUse);
    return inUse;
}

void OrvanClient::ApplyModuleProxy(bool inUse)
{
    // Without a proxy in use the modules get a default-constructed record and type 0, which clears
    // their earlier settings.
    const Orvan::NetworkProxy proxy = inUse ? GetNetworkProxy() : Orvan::NetworkProxy();
    const int type = inUse ? kSdkSocks5 : 0;
    if (m_fileMngr)
        m_fileMngr->setProxyInfo(static_cast<int16_t>(type), proxy.ip, static_cast<uint16_t>(proxy.port),
                                 proxy.user, proxy.password);
    if (m_lwModule)
        m_lwModule->set_proxy(proxy.ip.c_str(), proxy.port, type, proxy.user.c_str(), proxy.password.c_str());
}

bool OrvanClient::TryNetworkProxy()
{
    const Orvan::NetworkProxy proxy = GetNetworkProxy();
    if (proxy.type != kProxySocks)
        return false;
    CurlHttpClient::EnableProxy(false);
    // The version request doubles as a connection test. Only a time-out of the direct attempt
    // leads on to the proxy; any other result, even another error, leaves the direct connection in
    // place.
    if (UpdateAppVer() != Orvan::CONNECT_TIMEOUT)
        return false;
    // The address is set before the proxy is enabled, since the second version request must
    // already travel through it. Only a plain OK keeps it on.
    CurlHttpClient::SetProxy(proxy.ip, proxy.port, proxy.user, proxy.password);
    CurlHttpClient::EnableProxy(true);
    if (UpdateAppVer() == Orvan::OK)
        return true;
    LogWriter::WriteWarning("Check Network Proxy, the proxy can't work.");
    CurlHttpClient::EnableProxy(false);
    return false;
}

bool OrvanClient::GetNetworkProxyEnable() const
{
    return CurlHttpClient::GetProxy().enabled;
}

Orvan::ERROR_CODE OrvanClient::UpdateAppVer()
{
    CMSAppVersionData request;
    // The caller gets this result unchanged, while the version and update address are stored only
    // when both the transport and the result code are 0.
    const Orvan::ERROR_CODE result = BusinessMngr::RunSync(nullptr, request);
    if (request.transport_code == 0 && request.result_code == 0) {
        AppDB* db = m_dataModel ? &m_dataModel->GetAppDB() : nullptr;
        if (db)
            db->SetAppVersion(request.GetVersionString(), request.update_url);
    }
    return result;
}
