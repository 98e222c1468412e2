/*
 * Forms the entry point of the user manager: it registers with the IM client for system and user
 * records, and passes management-server replies and IM records to the handler for their subtype.
 * Small helpers reach the login state, passport and user database through the data model, with
 * neutral values while there is none. Results leave as events through NotifyEvent.
 */
#include "core/client/UserMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/LoginResultEvent.h"
#include "core/client/OrvanClient.h"
#include "core/cms/CMSLoginData.h"
#include "core/cms/CMSSignupData.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMSysRecords.h"
#include "core/im/IMUserRecords.h"

namespace {

// Time-out of the profile service's requests.
constexpr int kProfileTimeoutMs = 15000;

} // namespace

UserMngr::UserMngr(OrvanClient* client) : BusinessMngr(client)
{
    // HandleIMData can only be reached for the categories registered here, so a new category needs
    // both a registration and a branch there.
    IMClient::Instance()->RegisterHandler(IMDATA_SYS, this);
    IMClient::Instance()->RegisterHandler(IMDATA_USER, this);
}

UserMngr::~UserMngr() = default;

UserDB* UserMngr::Db()
{
    OrvanDataModel* model = DataModel();
    // Null without a data model; callers test it before each use of the database.
    return model ? &model->GetUserDB() : nullptr;
}

int UserMngr::LoginState()
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLoginState() : 0;
}

void UserMngr::SetLoginState(int state)
{
    if (OrvanDataModel* model = DataModel())
        model->SetLoginState(state);
}

bool UserMngr::AdvanceLoginState(int from, int to)
{
    OrvanDataModel* model = DataModel();
    // Gives false without a data model, so a caller can't take a missing model for a step that was
    // made.
    return model && model->AdvanceLoginState(from, to);
}

CMSData::passport_t UserMngr::Passport()
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetCurrentUser() : CMSData::passport_t();
}

uint32_t UserMngr::MyUid()
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetCurrentUid() : 0;
}

void UserMngr::SendIM(IMData* data)
{
    IMClient::Instance()->Send(this, data, kProfileTimeoutMs);
}

void UserMngr::HandleData(CMSData& data)
{
    // The static casts rely on the subtype alone: 103 must be a CMSSignupData and 201 a
    // CMSLoginData. Ownership passes to the chosen handler.
    if (data.subtype == 103)
        CMSSignup(static_cast<CMSSignupData*>(&data));
    else if (data.subtype == 201)
        CMSLogin(static_cast<CMSLoginData*>(&data));
    else
        delete &data; // ours from this call on, and of no use here
}

void UserMngr::HandleError(CMSData& data)
{
    BusinessMngr::HandleError(data);
}

bool UserMngr::HandleIMData(IMData* data)
{
    if (!data)
        return false;
    // A record whose class does not match its category becomes null in the cast, so the handlers
    // below must accept null.
    if (data->category == IMDATA_SYS)
        return HandleSysData(dynamic_cast<IMDataSys*>(data));
    if (data->category == IMDATA_USER)
        return HandleUserData(dynamic_cast<IMDataUser*>(data));
    return false;
}

bool UserMngr::HandleUserData(IMDataUser* data)
{
    if (!data) {
        LogWriter::WriteError("HandleUserData, data is null.(dynamic_cast failed)");
        return false;
    }
    // True means that the subtype is known, not that the record was usable: a failed cast hands
    // null to the handler and still returns true. Each number must stay paired with its record
    // class.
    switch (data->subType) {
    case 0:
        HandleGetUserStatus(dynamic_cast<IMGetUserStatusData*>(data));
        return true;
    case 1:
        HandleGetUserInfo(dynamic_cast<IMGetUserInfoData*>(data));
        return true;
    case 2:
        HandleSetUserInfo(dynamic_cast<IMSetUserInfoData*>(data));
        return true;
    case 3:
        HandleGetUserInfoBat(dynamic_cast<IMGetUserInfoBatData*>(data));
        return true;
    case 4:
        HandleRosterList(dynamic_cast<IMRosterListData*>(data));
        return true;
    case 5:
        HandleRosterAdd(dynamic_cast<IMRosterAddData*>(data));
        return true;
    case 6:
        HandleRosterAddAnswer(dynamic_cast<IMRosterAddAnswerData*>(data));
        return true;
    case 7:
        HandleRosterRemove(dynamic_cast<IMRosterRemoveData*>(data));
        return true;
    case 8:
        HandleRosterPendingRemove(dynamic_cast<IMRosterPendingRemoveData*>(data));
        return true;
    default:
        return false;
    }
}

void UserMngr::NotifyLogin(Orvan::ERROR_CODE error, const std::string& text)
{
    auto* event = new LoginResultEvent();
    // Everything is set before NotifyEvent, because the receiver may free the event at once.
    event->SetError(error);
    event->text = text;
    NotifyEvent(event);
}
