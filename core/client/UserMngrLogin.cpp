// The login road of the user manager: management-server login, server
// allocation, the IM session's connection and authentication reports.
#include "core/client/UserMngr.h"

#include "core/base/LogWriter.h"
#include "core/base/ThreadPoolV2.h"
#include "core/client/LoadUserDataTask.h"
#include "core/client/LwBusiness.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrvanClient.h"
#include "core/client/UserMngrCms_p.h"
#include "core/cms/CMSApplyDynamicAccessData.h"
#include "core/cms/CMSCheckMobileData.h"
#include "core/cms/CMSClient.h"
#include "core/cms/CMSLoginData.h"
#include "core/cms/CMSSignupData.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/IMClient.h"
#include "core/im/IMSysRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/CSMd5.h"
#include "common/util/OHelperSystem.h"
#include "common/util/OHelperTime.h"

#include <memory>

Orvan::ERROR_CODE UserMngr::CheckMobile(int& exists)
{
    return CheckMobile(Client()->GetAccount(), exists);
}

Orvan::ERROR_CODE UserMngr::CheckMobile(const std::string& mobile, int& exists)
{
    CMSCheckMobileData request;
    request.mobile = mobile;
    const Orvan::ERROR_CODE error = RunSync(this, request);
    exists = request.transport_code == 0 && request.result_code == 0 ? request.exists : 0;
    return error;
}

Orvan::ERROR_CODE UserMngr::ApplyDynamicAccess()
{
    return ApplyDynamicAccess(Client()->GetAccount());
}

Orvan::ERROR_CODE UserMngr::ApplyDynamicAccess(const std::string& mobile)
{
    CMSApplyDynamicAccessData request;
    request.mobile = mobile;
    return RunSync(this, request);
}

void UserMngr::Signup(const std::string& valid_code)
{
    if (LoginState() != kIdle)
        return;
    auto* request = new CMSSignupData();
    request->mobile = Client()->GetAccount();
    request->validcode = valid_code;
    CMSClient::Instance()->Request(this, request, false, kCmsTimeoutMs, false);
}

void UserMngr::CMSSignup(CMSSignupData* reply)
{
    std::unique_ptr<CMSSignupData> owned(reply);
    Orvan::ERROR_CODE error = CmsTaskErr2OrvanErr(*reply);
    if (error == Orvan::OK) {
        // The sign-up's initial password value goes back unchanged.
        CMSLoginData login;
        login.mobile = reply->mobile;
        login.passwd = reply->passwd;
        error = RunSync(this, login);
        if (error == Orvan::OK) {
            Client()->OpenAccount();
            DataModel()->SetCurrentUser(login.passport);
        }
    }
    owned.reset();
    NotifyResult(OrvanEvent::SIGNUP_RESULT, error);
}

void UserMngr::LoginByPassword()
{
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    if (LoginState() == kCancelled && IMClient::Instance()->IsLoopStopped())
        SetLoginState(kIdle);
    const int state = LoginState();
    if (state != kIdle && state != kOffline)
        return;
    // A lost session signs in again by itself, and reports it as any login: the
    // user's sign-in is left to it, sooner, and a second road never runs beside it.
    if (state == kOffline && IMClient::Instance()->IsAutoReconnect()) {
        LogWriter::WriteInfor("Login left to the reconnecting IM session.");
        IMClient::Instance()->ReconnectSoon();
        return;
    }
    if (state == kIdle)
        ThreadPoolV2::Instance().AddTask(new LoadUserDataTask(&model->GetUserDB()));
    SetLoginState(kCmsLogin);
    auto* request = new CMSLoginData();
    request->mobile = model->account;
    request->passwd = OHelper::TripleMd5(model->password);
    CMSClient::Instance()->Request(this, request, false, kCmsTimeoutMs, false);
}

Orvan::ERROR_CODE UserMngr::LoginByValidCode(const std::string& valid_code)
{
    CMSLoginData request;
    request.mobile = Client()->GetAccount();
    request.validcode = valid_code;
    const Orvan::ERROR_CODE error = RunSync(this, request);
    if (error == Orvan::OK) {
        Client()->OpenAccount();
        DataModel()->SetCurrentUser(request.passport);
    }
    return error;
}

Orvan::ERROR_CODE UserMngr::FetchPassport()
{
    CMSLoginData request;
    request.mobile = Client()->GetAccount();
    request.passwd = OHelper::TripleMd5(Client()->GetPassword());
    const Orvan::ERROR_CODE error = RunSync(this, request);
    if (error == Orvan::OK)
        DataModel()->SetCurrentUser(request.passport);
    return error;
}

void UserMngr::CMSLogin(CMSLoginData* reply)
{
    std::unique_ptr<CMSLoginData> owned(reply);
    OrvanDataModel* model = DataModel();
    // Cancelled, signed out or its account closed while the answer was on its way.
    if (LoginState() != kCmsLogin) {
        EndCancelledLogin(false);
        return;
    }
    if (reply->transport_code != 0 || reply->result_code != 0) {
        // A session that reconnects by itself goes on: still offline, not idle.
        SetLoginState(IMClient::Instance()->IsAutoReconnect() ? kOffline : kIdle);
        HandleError(*reply);
        NotifyLogin(CmsTaskErr2OrvanErr(*reply));
        return;
    }
    if (model->IsAccountLocked(reply->mobile)) {
        SetLoginState(kIdle);
        NotifyLogin(Orvan::ANOTHER_LOGINED);
        return;
    }
    // An account chosen for a sign-up or a code sign-in gets its folder now.
    Client()->OpenAccount();
    // Each step moves the state on only from the step before: a cancel or a
    // sign-out meanwhile (the GUI thread) stays and ends the sign-in here.
    if (!AdvanceLoginState(kCmsLogin, kCmsAccepted)) {
        EndCancelledLogin(false);
        return;
    }
    model->SetCurrentUser(reply->passport);
    ApplyAllocations(reply->allocations);
    // Entered before the session starts: its authentication may report first.
    if (!AdvanceLoginState(kCmsAccepted, kImConnecting)) {
        EndCancelledLogin(false);
        return;
    }
    const bool started = IMClient::Instance()->Start(model->GetCurrentUser());
    // A cancel between the step and the start found no session to stop yet.
    if (started && LoginState() == kCancelled) {
        EndCancelledLogin(true);
        return;
    }
    SaveOwnProfile(reply->userinfo, reply->mobile);
    if (started)
        return;
    if (IMClient::Instance()->IsAutoReconnect()) {
        // The running session stays; its next login uses the new passport.
        IMClient::Instance()->Renew(model->GetCurrentUser());
        SetLoginState(kOffline);
        return;
    }
    SetLoginState(kIdle);
    NotifyLogin(Orvan::CONNECT_TIMEOUT, "IM session could not be started.");
}

void UserMngr::ApplyAllocations(const std::vector<CMSData::allocation_t>& allocations)
{
    OrvanClient* client = Client();
    for (const CMSData::allocation_t& a : allocations) {
        if (a.resource_type == "com.orvan.resource.im") {
            IMClient::Instance()->SetServer(a.host, a.port);
        } else if (a.resource_type == "com.orvan.resource.file.https") {
            client->SetFileServer(a.protocal + "://" + a.host + ":" + std::to_string(a.port));
        } else if (a.resource_type == "com.orvan.resource.offlinefile") {
            if (FileMngr* files = client->FTMngr())
                files->setFileServer(OHelper::GetHostIp(a.host), static_cast<uint16_t>(a.port));
        } else if (a.resource_type == "com.orvan.resource.stun") {
            if (FileMngr* files = client->FTMngr())
                files->setStunServer(a.host, static_cast<uint16_t>(a.port));
        } else if (a.resource_type == "com.orvan.resource.litework") {
            client->SetLiteWorkServer(a.host, a.port, a.protocal);
        }
    }
}

void UserMngr::SaveOwnProfile(const CMSData::userinfo_t& profile, const std::string& mobile)
{
    UserDB* db = Db();
    if (!db)
        return;
    Orvan::UserInfo info;
    db->GetUserInfo(profile.uid, info);
    info.uid = profile.uid;
    info.mobile = mobile;
    info.name = profile.realname;
    info.sex = profile.sex;
    info.birthday = profile.birthday;
    info.email = profile.email;
    info.telephone = profile.telphone;
    info.hobby = profile.fav;
    info.remark = profile.remark;
    db->SaveUserInfo(info);
}

void UserMngr::CancelLogin()
{
    SetLoginState(kCancelled);
    StopIMSession(false);
}

// The step of a sign-in that finds it cancelled ends it: the session it may
// have started is stopped, and the state goes back to idle.
void UserMngr::EndCancelledLogin(bool stopSession)
{
    if (stopSession)
        StopIMSession(false);
    AdvanceLoginState(kCancelled, kIdle);
    LogWriter::WriteInfor("Login Canceled.");
}

void UserMngr::Logout(bool keep)
{
    // Another account may sign in next, also after going offline: its work
    // items are set up anew.
    if (LwBusiness* lw = keep ? nullptr : Client()->LwMgr())
        lw->ResetInit();
    OrvanDataModel* model = DataModel();
    // Results of this sign-in still running go nowhere from now on.
    if (model && !keep)
        model->EndSession();
    // Direct transfers end in this account, their peers told, before it goes,
    // whatever the login state: each runs over a tunnel of its own.
    if (FileMngr* files = Client()->FTMngr())
        files->cancelAllOnline();
    if (!model)
        return;
    // A sign-in still under way ends as a cancel ends it: its session is
    // stopped, and a step still to come finds it cancelled.
    const int state = LoginState();
    if (state >= kCmsLogin && state < kLoggedIn) {
        CancelLogin();
        return;
    }
    if (state < kLoggedIn)
        return;
    StopIMSession(false);
    if (FileMngr* files = Client()->FTMngr())
        files->stopAll();
    model->SetAccountLock(model->account, false);
    SetLoginState(keep ? kOffline : kIdle);
    ThreadPoolV2::Instance().ClearTasks();
}

void UserMngr::ReportLeaveState(bool leave)
{
    IMClient::Instance()->SendPresence(!leave);
}

void UserMngr::StopIMSession(bool keep_reconnect)
{
    IMClient::Instance()->Stop(keep_reconnect);
    IMClient::Instance()->WaitLoopThread();
}

bool UserMngr::HandleSysData(IMDataSys* data)
{
    if (!data) {
        LogWriter::WriteError("HandleSysData, data is null.(dynamic_cast failed)");
        return false;
    }
    if (data->subType == 0) {
        HandleConnect(dynamic_cast<IMConnectData*>(data));
        return true;
    }
    if (data->subType == 1) {
        HandleAuth(dynamic_cast<IMAuthData*>(data));
        return true;
    }
    return false;
}

// With no login under way, or one before its IM stage, no session of its own
// is running: a report arriving then comes from a session that already ended
// (the rest of a failed login's reports, a logout's) and raises nothing.
bool UserMngr::IgnoresImReport()
{
    const int state = LoginState();
    if (state != kIdle && state != kCmsLogin && state != kCmsAccepted)
        return false;
    LogWriter::WriteInfor("IM report of an ended session ignored, login state " + std::to_string(state));
    return true;
}

void UserMngr::HandleConnect(IMConnectData* data)
{
    if (!data || data->connected || IgnoresImReport())
        return;
    const int state = LoginState();
    if (state > kImConnecting) {
        // Offline before the report goes out: a login started on it proceeds.
        SetLoginState(kOffline);
        SendOfflineEvent(data->errorCode);
        LogWriter::WriteInfor("HandleConnect\t" + data->errorText);
    } else if (state == kCancelled) {
        EndCancelledLogin(true);
    } else {
        StopIMSession(data->timedOut);
        NotifyLogin(Orvan::CONNECT_TIMEOUT, data->errorText);
        SetLoginState(kIdle);
    }
}

void UserMngr::HandleAuth(IMAuthData* data)
{
    if (LoginState() == kCancelled) {
        EndCancelledLogin(true);
        return;
    }
    if (!data || IgnoresImReport())
        return;
    if (data->errorCode != 0) {
        LogWriter::WriteError("IM auth failed, msg:  " + data->errorText);
        if (LoginState() == kOffline && KeepReconnecting(*data))
            return;
        StopIMSession(data->timedOut);
        if (LoginState() == kImConnecting)
            SetLoginState(kIdle);
        SendOfflineEvent(data->errorCode);
        // The code keeps its meaning for the GUI; the text carries the cause
        // (a TLS failure names the certificate problem).
        NotifyLogin(data->errorCode == -1 ? Orvan::IM_SERVER_TIMEOUT : Orvan::IM_AUTH_FAILED,
                    data->errorText);
        return;
    }
    if (!DataModel()->SaveAccountLogin(static_cast<int64_t>(data->date))) {
        EndCancelledLogin(true);
        return;
    }
    NotifyLogin(Orvan::OK);
    LogWriter::WriteInfor("Logined, time: " + OHelper::FormatTimeMs(static_cast<int64_t>(data->date), true));
    if (IMBusinessMngr* im = Client()->IMMngr()) {
        im->UpdateRoomAlerts();
        im->RequestOfflineList();
    }
    // Last: it opens the work-item cache, and the session's own requests go first.
    if (LwBusiness* lw = Client()->LwMgr())
        lw->InitWhenLogIn();
}

// The session lost its connection and logs in again by itself: a login that got no
// answer is tried again after the back-off, and a passport the server no longer takes
// (it forgot it, or it expired) is renewed with the password the user signed in with.
// Without a password, or when the management server refuses it, the user signs in
// again. False for the refusals that end the session as at a first login.
bool UserMngr::KeepReconnecting(const IMAuthData& data)
{
    const Orvan::ERROR_CODE error = ImErr2OrvanErr(data.errorCode);
    if (error != Orvan::IM_SERVER_TIMEOUT && error != Orvan::IM_AUTH_FAILED)
        return false;
    if (error == Orvan::IM_SERVER_TIMEOUT) {
        StopIMSession(true);
        SendOfflineEvent(data.errorCode);
        return true;
    }
    if (DataModel()->password.empty()) {
        StopIMSession(false);
        RaiseOffline(Orvan::OFFLINE_PASSPORT_INVALID);
        NotifyLogin(Orvan::IM_AUTH_FAILED, data.errorText);
        return true;
    }
    StopIMSession(true);
    const Orvan::ERROR_CODE renewed = FetchPassport();
    if (renewed == Orvan::OK) {
        LogWriter::WriteInfor("IM passport renewed with the password, reconnecting.");
        IMClient::Instance()->Renew(DataModel()->GetCurrentUser());
    } else if (renewed >= Orvan::CMS_PARAMETER_ERR && renewed <= Orvan::CMS_VALIDCODE_TOOMANYTRIES) {
        // Refused: the password changed (the login result asks for it again), or the
        // account went (the offline notice says so). The user signs in again.
        LogWriter::WriteError("IM passport not renewed, error " + std::to_string(renewed));
        StopIMSession(false);
        if (renewed != Orvan::CMS_PASSWORD_WRONG)
            RaiseOffline(Orvan::OFFLINE_PASSPORT_INVALID);
        NotifyLogin(renewed);
    } else {
        // Management server out of reach: the next refused attempt asks again.
        LogWriter::WriteWarning("IM passport not renewed, management server error " +
                                std::to_string(renewed));
        IMClient::Instance()->ResumeReconnection();
    }
    return true;
}

void UserMngr::RaiseOffline(Orvan::OFFLINE reason)
{
    auto* event = new OfflineEvent();
    event->reason = reason;
    NotifyEvent(event);
}

void UserMngr::SendOfflineEvent(int im_code)
{
    switch (ImErr2OrvanErr(im_code)) {
    case Orvan::IM_PASSWORD_CHANGED:
        RaiseOffline(Orvan::OFFLINE_PASSWORD_CHANGED);
        break;
    case Orvan::IM_CONNECT_CONFLICT:
        RaiseOffline(Orvan::OFFLINE_CONNECT_CONFLICT);
        break;
    default:
        RaiseOffline(Orvan::OFFLINE_OTHER);
        break;
    }
}
