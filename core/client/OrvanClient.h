#pragma once

#include "core/base/CoreExport.h"
#include "core/cms/OSUserPathsApi.h"
#include "core/cms/OrvanDefines.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ov {
class IManager;
namespace ft {
class IFTModule;
}
namespace litework {
class ILiteWorkModule;
}
} // namespace ov
namespace Orvan {
struct AccountInfo;
struct NetworkProxy;
} // namespace Orvan
class FileMngr;
class IMBusinessMngr;
class LwBusiness;
class OrganizationMngr;
class OrvanDataModel;
class OrvanEvent;
class UserMngr;
class ClientMsgPeers;

// Root object of the core library and the single exit for events; the GUI derives
// from it and overrides NotifyEvent.
class ORVANCORE_API OrvanClient {
public:
    explicit OrvanClient(const OSUserPathsApi& paths);
    virtual ~OrvanClient();
    // Receives every event of the core, from any thread; the default frees it.
    virtual void NotifyEvent(OrvanEvent* event);
    // Destroys the client through its virtual destructor.
    void Delete();

    // Once at start-up; false when the management-server client or the account
    // database cannot start (the managers then do not exist).
    bool Init(int major, int minor, int patch);
    // Opens the account's databases; before each login. SetAccount and
    // SelectAccount first end the direct transfers of the account before
    // (unless it is signed in and so stays).
    void SetAccount(const std::string& account);
    // The account of a sign-up or a code sign-in: its folder and databases are
    // made only when it signs in or up (OpenAccount), so that asking for a
    // code for a number leaves nothing behind.
    void SelectAccount(const std::string& account);
    // Opens the current account's folder and databases unless they are open;
    // the sign-in and sign-up results call it.
    void OpenAccount();
    // Ends the IM session for good and stops the worker pool; returns at once.
    void Stop();
    // Joins the IM session's and the pool's threads, then waits for the work
    // module's requests still running.
    void Wait();
    // Closes the current account after its logout or the client's stop: own
    // messages still queued are stored, then every database of the account
    // is closed with its clean-close mark and its lock file released, so the
    // next sign-in need not check the files; its direct transfers end first.
    // SetAccount opens one again.
    void CloseAccount();

    UserMngr* UsrMngr() const { return m_userMngr.get(); }
    OrganizationMngr* OrgMngr() const { return m_orgMngr.get(); }
    IMBusinessMngr* IMMngr() const { return m_imMngr.get(); }
    LwBusiness* LwMgr() const { return m_lwMngr.get(); }
    FileMngr* FTMngr() const { return m_fileMngr.get(); }
    ov::IManager* GetSDKMgr() { return m_sdk; }
    ov::ft::IFTModule* GetFtMdl() { return m_ftModule; }
    ov::litework::ILiteWorkModule* GetLiteWorkMdl() { return m_lwModule; }

    // Accounts and the current session.
    std::string GetAccount() const;
    void SetPassword(const std::string& password);
    std::string GetPassword() const;
    // Bit 0 remember the password, bit 1 log in automatically.
    void SetLoginOption(int option);
    std::vector<std::string> GetAccounts() const;
    bool GetAccountInfo(const std::string& account, Orvan::AccountInfo& info) const;
    std::string GetAccountPhoto(const std::string& account) const;
    // Forgets the remembered password; with remove_data also deletes the account's folder.
    bool RemoveAccount(const std::string& account, bool remove_data);
    bool IsAnotherLogined(const std::string& account);
    uint32_t GetMyUserId() const;
    const char* GetPassportToken() const;
    std::string GetToken() const;
    uint64_t GetPassportExpires() const;
    bool IsAfterLogin(const uint64_t& time_ms);
    // The server's time of the last login in ms; 0 before any.
    int64_t GetLoginTime() const;

    // Folders (UTF-8); the account ones are empty before SetAccount.
    std::string GetOrvanPath() const;
    std::string GetUserPath() const;
    std::string GetImagePath() const;
    std::string GetAudioPath() const;
    std::string GetMsgImagePath(const std::string& name, const std::string& ext);
    std::string GetMsgAudioPath(const std::string& msg_id);
    std::string GetLwLogHtmlPth() const { return m_lwLogHtmlPath; }

    // Servers and upload addresses.
    const char* LwServerHost() { return m_lwHost.c_str(); }
    int LwServerPort() { return m_lwPort; }
    const char* LwServerProtocol() { return m_lwProtocol.c_str(); }
    const std::string& WebServerUrl() const { return m_webUrl; }
    void SetAppVersion(int major, int minor, int patch);
    std::string UploadImageUrl() const;
    std::string UploadImageUrlForChat() const;
    std::string UploadLiteWorkImageUrl() const;

    // Network proxy and version.
    Orvan::NetworkProxy GetNetworkProxy() const;
    bool SetNetworkProxy(const Orvan::NetworkProxy& proxy);
    // Applies a stored SOCKS proxy when the management server cannot be reached directly.
    bool CheckNetworkProxy();
    bool GetNetworkProxyEnable() const;
    Orvan::ERROR_CODE UpdateAppVer();

protected:
    friend class BusinessMngr;
    friend class UserMngr;
    friend class ClientMsgPeers;

    OrvanDataModel* DataModel() const { return m_dataModel.get(); }
    void SetIMServer(const std::string& host, int port);
    const std::string& IMServerIp() const { return m_imHost; }
    const int& IMServerPort() const { return m_imPort; }
    void SetFileServer(const std::string& url);
    const std::string& FileServerUrl() const { return m_fileServerUrl; }
    void SetLiteWorkServer(const std::string& host, int port, const std::string& protocol);
    const std::string& DataFolderName() const { return m_dataFolderName; }
    std::string UploadAudioUrl() const;

private:
    void LoadConfig();
    void SetLwLogHtmlPth();
    void CreateManagers();
    // The open account's drop folder, file-transfer store and SDK log.
    void PrepareAccountFolder();
    // Before the account may change: its direct transfers end.
    void EndDirectTransfers();
    std::string UploadUrlBase() const;
    // Whether the stored SOCKS proxy is needed and works (then it is in use).
    bool TryNetworkProxy();
    // The file-transfer and work modules take the proxy in use, or none.
    void ApplyModuleProxy(bool inUse);

    OSUserPathsApi m_paths;
    std::string m_lwLogHtmlPath;
    std::string m_cmsUrl;
    std::string m_webUrl;
    std::string m_imHost;
    int m_imPort = 0;
    std::string m_fileServerUrl;
    std::string m_lwHost;
    int m_lwPort = 0;
    std::string m_lwProtocol;
    std::string m_dataFolderName;
    std::shared_ptr<UserMngr> m_userMngr;
    std::shared_ptr<OrganizationMngr> m_orgMngr;
    std::shared_ptr<IMBusinessMngr> m_imMngr;
    std::shared_ptr<LwBusiness> m_lwMngr;
    std::shared_ptr<FileMngr> m_fileMngr;
    std::shared_ptr<OrvanDataModel> m_dataModel;
    int m_sdkLogLevel = 0;
    std::string m_stunHost; // app.cfg's address-discovery server, or empty
    uint16_t m_stunPort = 0;
    ov::IManager* m_sdk = nullptr;
    ov::ft::IFTModule* m_ftModule = nullptr;
    ov::litework::ILiteWorkModule* m_lwModule = nullptr;
    // The messaging manager's view of the other managers.
    std::shared_ptr<ClientMsgPeers> m_msgPeers;
};
