// Profiles, photos and presence of the user manager.
#include "core/client/UserMngr.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/ThreadPoolV2.h"
#include "core/client/DownloadUserPhotoTask.h"
#include "core/client/OrvanClient.h"
#include "core/client/UserMngrCms_p.h"
#include "core/client/UserNameChangedEvent.h"
#include "core/client/UserPhotoUpdateEvent.h"
#include "core/cms/CMSChangeMobileData.h"
#include "core/cms/CMSClient.h"
#include "core/cms/CMSGetUidByMobileData.h"
#include "core/cms/CMSGetUserInfoData.h"
#include "core/cms/CMSResetPasswdData.h"
#include "core/cms/CMSUpdateUserInfoData.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMUserRecords.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperFile.h"
#include "common/util/OHelperString.h"

#include <map>

namespace {

// Avatars of other users are fetched over the web only.
bool IsWebUrl(const std::string& url)
{
    const std::string lower = OHelper::ToLower(url.substr(0, 8));
    return lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0;
}

// An emptied field counts as a change too: stored "a@b", now "" puts an empty value under the key,
// so a field can be cleared.
void AddIfChanged(std::map<std::string, std::string>& changes, const char* key, const std::string& now,
                  const std::string& stored)
{
    if (now != stored)
        changes[key] = now;
}

} // namespace

// The server gets the same TripleMd5 form that the password logins send, so the two must change
// together.
Orvan::ERROR_CODE UserMngr::ResetPassword(const std::string& password)
{
    CMSResetPasswdData request;
    request.passport = Passport();
    request.passwd = OHelper::TripleMd5(password);
    const Orvan::ERROR_CODE error = RunSync(this, request);
    // The model is handed the plain text, not the hash: LoginByPassword hashes the model's
    // password itself, and a hash stored there would be hashed twice. After a refusal the model
    // keeps what it had.
    if (error == Orvan::OK && DataModel())
        DataModel()->ReplacePassword(password);
    return error;
}

// Asks the server only; the model's account and the stored profile are not touched here.
Orvan::ERROR_CODE UserMngr::ChangeMobile(const std::string& mobile, const std::string& valid_code)
{
    CMSChangeMobileData request;
    request.passport = Passport();
    request.mobile = mobile;
    request.validcode = valid_code;
    return RunSync(this, request);
}

// Returns the server's profile and stores it. When the request fails, info may already hold the
// stored record, so callers must go by the returned error and not by whether info is filled.
Orvan::ERROR_CODE UserMngr::GetUserInfoFromCMS(uint32_t uid, Orvan::UserInfo& info)
{
    if (uid == 0)
        return Orvan::CMS_PARAMETER_ERR;
    UserDB* db = Db();
    // Loaded first because the answer overwrites only the fields copied below; others, such as
    // photourl, keep their stored value when the record is saved back.
    if (db)
        db->GetUserInfo(uid, info);
    CMSGetUserInfoData request;
    request.passport = Passport();
    request.uid = uid;
    const Orvan::ERROR_CODE error = RunSync(this, request);
    if (error != Orvan::OK)
        return error;
    const CMSData::userinfo_t& p = request.userinfo;
    info.uid = uid;
    info.mobile = p.mobile;
    info.name = p.realname;
    info.sex = p.sex;
    info.birthday = p.birthday;
    info.email = p.email;
    info.telephone = p.telphone;
    info.hobby = p.fav;
    info.remark = p.remark;
    if (db)
        db->SaveUserInfo(info);
    return error;
}

Orvan::ERROR_CODE UserMngr::GetUidNameByMobile(const std::string& mobile, uint32_t& uid, std::string& name)
{
    CMSGetUidByMobileData request;
    request.mobile = mobile;
    request.passport = Passport();
    const Orvan::ERROR_CODE error = RunSync(this, request);
    // Both outputs are set on failure too, to 0 and an empty name, so no value from an earlier
    // call survives.
    uid = error == Orvan::OK ? request.uid : 0;
    name = error == Orvan::OK ? request.realname : std::string();
    return error;
}

// The local database answers first, and uid 0 stands for "not found" there. Only then, or without
// a database, does the call wait for the server. The uid it returns is not stored here, so the
// next lookup may ask again.
Orvan::ERROR_CODE UserMngr::GetUidByMobile(const std::string& mobile, uint32_t& uid)
{
    UserDB* db = Db();
    uid = db ? db->GetUidByMobile(mobile) : 0;
    if (uid != 0)
        return Orvan::OK;
    std::string name;
    return GetUidNameByMobile(mobile, uid, name);
}

// Sends only the fields that differ from the stored record. If just the email changed, the map
// holds that one entry, the record is saved after the server accepts it, and no name event is
// raised. The mobile is not compared: a change to it alone returns OK without a request.
Orvan::ERROR_CODE UserMngr::UpdateMyUserInfo(const Orvan::UserInfo& info)
{
    UserDB* db = Db();
    Orvan::UserInfo stored;
    // Without a database, stored keeps its defaults, so each field that differs from a default is
    // sent.
    if (db)
        db->GetUserInfo(info.uid, stored);
    std::map<std::string, std::string> changes;
    AddIfChanged(changes, "realname", info.name, stored.name);
    if (info.sex != stored.sex)
        changes["sex"] = std::to_string(info.sex);
    AddIfChanged(changes, "birthday", info.birthday, stored.birthday);
    AddIfChanged(changes, "email", info.email, stored.email);
    AddIfChanged(changes, "telphone", info.telephone, stored.telephone);
    AddIfChanged(changes, "fav", info.hobby, stored.hobby);
    AddIfChanged(changes, "remark", info.remark, stored.remark);
    if (changes.empty())
        return Orvan::OK;
    const bool renamed = changes.count("realname") != 0;
    CMSUpdateUserInfoData request;
    request.passport = Passport();
    request.userinfo = changes;
    const Orvan::ERROR_CODE error = RunSync(this, request);
    if (error != Orvan::OK)
        return error;
    // The whole record is handed over, not just the changes, so the caller must pass a complete
    // one.
    if (db)
        db->SaveUserInfo(info);
    if (renamed) {
        auto* event = new UserNameChangedEvent();
        event->uid = info.uid;
        event->name = info.name;
        NotifyEvent(event);
    }
    return error;
}

// The result and info come from the database alone. A refresh only sends a request, whose answer
// cannot show up in this call's info.
bool UserMngr::GetUserInfo(uint32_t uid, Orvan::UserInfo& info, bool refresh)
{
    if (uid == 0)
        return false;
    UserDB* db = Db();
    const bool found = db && db->GetUserInfo(uid, info);
    if (refresh)
        UpdateUserInfo(uid);
    return found;
}

std::string UserMngr::GetUserNameFromDB(uint32_t uid)
{
    UserDB* db = Db();
    return db ? db->GetUserName(uid) : std::string();
}

UserMngr::NameList UserMngr::GetUserNameList(const std::vector<uint32_t>& uids)
{
    NameList names;
    if (UserDB* db = Db())
        db->GetUserNameList(uids, names);
    return names;
}

void UserMngr::SaveUsers(const NameList& users)
{
    if (UserDB* db = Db())
        db->AddUsersIfAbsent(users);
}

// Takes in a name learned elsewhere for another user; the own name is left alone. A user not
// stored yet is added without an event, an equal name costs no write, and only a real change, say
// "Ann" to "Anna", is saved and announced.
void UserMngr::UpdateUserName(uint32_t uid, const std::string& name)
{
    UserDB* db = Db();
    if (!db || uid == 0 || uid == MyUid())
        return;
    Orvan::UserInfo info;
    if (!db->GetUserInfo(uid, info)) {
        info.uid = uid;
        info.name = name;
        db->SaveUserInfo(info);
        return;
    }
    if (info.name == name)
        return;
    info.name = name;
    db->SaveUserInfo(info);
    auto* event = new UserNameChangedEvent();
    event->uid = uid;
    event->name = name;
    NotifyEvent(event);
}

// The returned path may name a file that does not exist yet: a missing photo is only requested
// here, not waited for.
std::string UserMngr::GetUserPhotoPath(uint32_t uid, bool fetch)
{
    if (uid == 0 || LoginState() != kLoggedIn)
        return std::string();
    const std::string path = DataModel()->GetUserPhotoPath(uid);
    if (fetch && !OHelper::IsFileExist(path)) {
        Orvan::UserInfo info;
        UserDB* db = Db();
        // With no stored photo url there is nothing to download, so the user's info is requested
        // instead.
        if (db && db->GetUserInfo(uid, info) && !info.photourl.empty())
            DownloadUserPhoto(uid, info.photourl);
        else
            UpdateUserInfo(uid);
    }
    return path;
}

void UserMngr::UpdateUserInfo(uint32_t uid)
{
    auto* request = new IMGetUserInfoData();
    request->uid = uid;
    SendIM(request);
}

void UserMngr::UpdateUserInfoBat(const std::vector<uint32_t>& uids)
{
    auto* request = new IMGetUserInfoBatData();
    request->uids = uids;
    SendIM(request);
}

void UserMngr::SetMySignature(const std::string& signature)
{
    auto* request = new IMSetUserInfoData();
    request->uid = MyUid();
    request->values["signature"] = signature;
    SendIM(request);
}

std::shared_ptr<AccountSession> UserMngr::CurrentSignIn()
{
    OrvanDataModel* model = DataModel();
    return model ? model->CurrentSession() : nullptr;
}

void UserMngr::SetMyPhoto(const std::string& path)
{
    SetMyPhoto(path, CurrentSignIn());
}

// The uid is taken once from the given sign-in, so the local path, the upload and the announcement
// concern the same user even if the account changes meanwhile. A caller can pass a sign-in it took
// earlier.
void UserMngr::SetMyPhoto(const std::string& path, const std::shared_ptr<AccountSession>& signIn)
{
    const uint32_t uid = signIn ? signIn->Uid() : 0;
    std::string photo;
    {
        // Held only while the path is looked up. The upload runs outside it as well, which is why
        // the sign-in has to be checked again before the announcement.
        AccountSession::Use use(signIn.get());
        if (!use)
            return;
        photo = DataModel()->GetUserPhotoPath(uid);
    }
    // Outside the use: a switch waits for no copy.
    OHelper::FileCopy(path, photo);
    CurlHttpClient http;
    http.url = Client()->FileServerUrl() + "/upload/upload.do?type=avatar&uid=" + std::to_string(uid);
    std::string reply;
    // Only a successful answer with a body names the new avatar.
    if (!http.UploadFile(&reply, path) || http.httpStatus >= 400 || reply.empty()) {
        // Both codes are logged because either can be the cause: a transfer that completes with
        // status 500 is still a failure.
        LogWriter::WriteError("Upload avatar failed, curl code: " + std::to_string(http.lastCode) +
                              ", http status: " + std::to_string(http.httpStatus));
        return;
    }
    // After a logout or a switch the session is no longer this user's.
    AccountSession::Use use(signIn.get());
    if (!use) {
        LogWriter::WriteInfor("Avatar of an ended sign-in not announced, uid: " + std::to_string(uid));
        return;
    }
    // The second use lasts to the end of the method, so the request is sent while the sign-in is
    // still held.
    auto* request = new IMSetUserInfoData();
    request->uid = uid;
    request->values["avatar"] = reply;
    SendIM(request);
}

void UserMngr::GetUserStatus(uint32_t uid)
{
    auto* request = new IMGetUserStatusData();
    request->uid = uid;
    SendIM(request);
}

void UserMngr::GetUserStatusByRoomid(const std::string& room_id)
{
    GetUserStatus(JidToUid(room_id));
}

void UserMngr::DownloadUserPhoto(uint32_t uid, const std::string& url)
{
    if (uid == 0 || url.empty() || LoginState() != kLoggedIn)
        return;
    if (!IsWebUrl(url)) {
        LogWriter::WriteWarning("Avatar url refused, not http or https, uid: " + std::to_string(uid));
        return;
    }
    const std::string path = DataModel()->GetUserPhotoPath(uid);
    if (path.empty())
        return;
    auto* task = new DownloadUserPhotoTask(uid, this);
    // Set before the task is queued, since a pool thread may start it as soon as it is added.
    task->SetPhotoDownload(path, url);
    ThreadPoolV2::Instance().AddTask(task);
}

// Raised for failures too, so a listener has to look at the event's error before it uses the
// photo.
void UserMngr::NotifyPhotoDownloaded(uint32_t uid, Orvan::ERROR_CODE error)
{
    auto* event = new UserPhotoUpdateEvent();
    event->uid = uid;
    event->SetError(error);
    NotifyEvent(event);
}
