#pragma once

#include "core/client/BusinessMngr.h"
#include "core/cms/CMSData.h"
#include "core/db/AccountSession.h"
#include "core/db/DirectoryRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMSLoginData;
class CMSSignupData;
class IMDataSys;
class IMDataUser;
class IMConnectData;
class IMAuthData;
class IMGetUserStatusData;
class IMGetUserInfoData;
class IMSetUserInfoData;
class IMGetUserInfoBatData;
class IMRosterListData;
class IMRosterAddData;
class IMRosterAddAnswerData;
class IMRosterRemoveData;
class IMRosterPendingRemoveData;
class UserDB;

// Sign-up and login of the account, and everything about users: profiles,
// photos, presence and friends. All state lives in the data model, the IM
// session and the user database.
class ORVANCORE_API UserMngr : public BusinessMngr {
public:
    using NameList = std::vector<std::pair<uint32_t, std::string>>;

    explicit UserMngr(OrvanClient* client);
    ~UserMngr() override;

    void HandleData(CMSData& data) override;
    void HandleError(CMSData& data) override;
    bool HandleIMData(IMData* data) override;

    // Sign-up and login.
    Orvan::ERROR_CODE CheckMobile(int& exists);
    Orvan::ERROR_CODE CheckMobile(const std::string& mobile, int& exists);
    Orvan::ERROR_CODE ApplyDynamicAccess();
    Orvan::ERROR_CODE ApplyDynamicAccess(const std::string& mobile);
    void Signup(const std::string& valid_code);
    void LoginByPassword();
    Orvan::ERROR_CODE LoginByValidCode(const std::string& valid_code);
    Orvan::ERROR_CODE FetchPassport();
    void CancelLogin();
    void Logout(bool keep);
    void ReportLeaveState(bool leave);
    // Raises the login result; text says why an IM login failed.
    void NotifyLogin(Orvan::ERROR_CODE error, const std::string& text = std::string());

    // The own account and other users' profiles.
    Orvan::ERROR_CODE ResetPassword(const std::string& password);
    Orvan::ERROR_CODE ChangeMobile(const std::string& mobile, const std::string& valid_code);
    Orvan::ERROR_CODE GetUserInfoFromCMS(uint32_t uid, Orvan::UserInfo& info);
    Orvan::ERROR_CODE GetUidNameByMobile(const std::string& mobile, uint32_t& uid, std::string& name);
    Orvan::ERROR_CODE GetUidByMobile(const std::string& mobile, uint32_t& uid);
    Orvan::ERROR_CODE UpdateMyUserInfo(const Orvan::UserInfo& info);
    bool GetUserInfo(uint32_t uid, Orvan::UserInfo& info, bool refresh);
    std::string GetUserNameFromDB(uint32_t uid);
    NameList GetUserNameList(const std::vector<uint32_t>& uids);
    void SaveUsers(const NameList& users);
    void UpdateUserName(uint32_t uid, const std::string& name);
    std::string GetUserPhotoPath(uint32_t uid, bool fetch);
    void UpdateUserInfo(uint32_t uid);
    void UpdateUserInfoBat(const std::vector<uint32_t>& uids);
    void SetMySignature(const std::string& signature);
    // The sign-in now running (null before a login): taken when the user
    // acts, for work that ends later.
    std::shared_ptr<AccountSession> CurrentSignIn();
    // Uploads the picture as the signed-in user's photo and announces it
    // through the IM session, only while that sign-in lasts; without one,
    // for the sign-in now running.
    void SetMyPhoto(const std::string& path, const std::shared_ptr<AccountSession>& signIn);
    void SetMyPhoto(const std::string& path);
    void GetUserStatus(uint32_t uid);
    void GetUserStatusByRoomid(const std::string& room_id);
    void DownloadUserPhoto(uint32_t uid, const std::string& url);

    // Friends.
    std::vector<Orvan::FriendInfo> GetFriendList();
    std::vector<Orvan::FriendInfo> SearchForFriends(const std::string& key);
    void SetStarFriend(uint32_t uid, bool star);
    std::vector<Orvan::FriendInvite> GetFriendInviteList();
    bool GetFriendInvite(uint32_t uid, Orvan::FriendInvite& invite);
    void UpdateFriendList();
    void AddFriend(uint32_t uid, const std::string& message);
    void RemoveFriend(uint32_t uid);
    void AgreeAddFriend(uint32_t uid);
    void RefuseAddFriend(uint32_t uid);
    void ClearFriendInviteList();
    void NotifyFriendChanged(int32_t change, const Orvan::FriendInfo& info);

    // Raises the events of finished photo downloads (pool threads).
    void NotifyPhotoDownloaded(uint32_t uid, Orvan::ERROR_CODE error);

private:
    UserDB* Db();
    int LoginState();
    void SetLoginState(int state);
    bool AdvanceLoginState(int from, int to);
    CMSData::passport_t Passport();
    uint32_t MyUid();
    // Hands the record to the IM session with the profile time-out.
    void SendIM(IMData* data);

    // Login road.
    void CMSLogin(CMSLoginData* reply);
    void CMSSignup(CMSSignupData* reply);
    void ApplyAllocations(const std::vector<CMSData::allocation_t>& allocations);
    void SaveOwnProfile(const CMSData::userinfo_t& profile, const std::string& mobile);
    bool HandleSysData(IMDataSys* data);
    void EndCancelledLogin(bool stopSession);
    void HandleConnect(IMConnectData* data);
    void HandleAuth(IMAuthData* data);
    bool IgnoresImReport();
    bool KeepReconnecting(const IMAuthData& data);
    void RaiseOffline(Orvan::OFFLINE reason);
    void SendOfflineEvent(int im_code);
    void StopIMSession(bool keep_reconnect);

    // Profiles and presence.
    bool HandleUserData(IMDataUser* data);
    void HandleGetUserInfo(IMGetUserInfoData* data);
    void HandleGetUserInfoBat(IMGetUserInfoBatData* data);
    void HandleSetUserInfo(IMSetUserInfoData* data);
    void HandleProfileNotice(IMSetUserInfoData* data);
    void HandleGetUserStatus(IMGetUserStatusData* data);

    // Friends.
    void HandleRosterList(IMRosterListData* data);
    void UpdateFriendList(const std::vector<Orvan::FriendInfo>& friends);
    void HandleRosterAdd(IMRosterAddData* data);
    void HandleRosterAddAnswer(IMRosterAddAnswerData* data);
    void HandleRosterRemove(IMRosterRemoveData* data);
    void HandleRosterPendingRemove(IMRosterPendingRemoveData* data);
    void AddFriendFromAnswer(uint32_t uid);
    void RaiseFriendResult(int type, int im_code, uint32_t uid);
};
