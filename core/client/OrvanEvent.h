/*
 * Defines the base of the events that the core hands to NotifyEvent. An event carries a type, an
 * error code that starts as OK and an untyped data value; derived events add fields of their own.
 * The sender fills it before raising it, and from then on the receiver owns it.
 */
#pragma once

#include "core/base/CoreExport.h"
#include "core/cms/OrvanDefines.h"

// The one object by which anything leaves the core. The receiver frees it with Delete().
class ORVANCORE_API OrvanEvent {
public:
    // The values are fixed one by one, with 19, 29 and 34 unused. The constructor takes a plain
    // int, so a number outside this list is not caught.
    enum TYPE {
        SIGNUP_RESULT = 0,
        LOGIN_RESULT = 1,
        SESSION_OFFLINE = 2,
        SESSION_ONLINE = 3,
        SET_SIGNATURE_RESULT = 4,
        SET_PHOTO_RESULT = 5,
        USER_INFO_UPDATE = 6,
        USER_PHOTO_UPDATE = 7,
        USER_NAME_CHANGED = 8,
        USER_STATUS = 9,
        FRIEND_CHANGED = 10,
        FRIEND_SIGNATURE_CHANGED = 11,
        ADD_FRIEND_RESULT = 12,
        REMOVE_FRIEND_RESULT = 13,
        FRIEND_INVITE = 14,
        FRIEND_INVITE_DEL = 15,
        ORG_CHANGED = 16,
        ORG_INVITE = 17,
        ROOM_CREATE = 18,
        ROOM_NAME_CHANGED = 20,
        ROOM_ACTIVE = 21,
        ROOM_ALERT = 22,
        ROOM_MEMBER_CHANGED = 23,
        MSG_RECVED_LATEST = 24,
        MSG_UNREAD_COUNT = 25,
        MSG_SEND_RESULT = 26,
        MSG_SENT_READ = 27,
        MSG_CALLBACK = 28,
        IMAGES_UPLOAD_REPORT = 30,
        MSG_OFFLINE_COUNT = 31,
        MSG_REMOVED = 32,
        FILE_STATE = 33,
        P2P_FT_SEND = 35,
        P2P_FT_RECV = 36,
        RECV_REMIND_MSG = 37,
        ROOM_TOPIC_CHANGED = 38,
        LITEWORK_SEND = 39,
        LITEWORK_FIRST_IMG_DOWN_OK = 40,
        LW_POST_RESULT = 41,
        LW_POST_REPLY = 42,
        LITEWORK_REPLY_UP_IMG = 43,
        LITEWORK_REPLY_IMG_DOWN = 44,
        PULL_LITEWORK = 45,
        PULL_REPLY = 46,
        LW_READ_SYNC = 47,
        PULL_LITEWORK_CLOSE = 48,
        LW_REPLY_READ_RESULT = 49,
        LW_PULL_LOG_TPL_RESULT = 50,
        LW_WORK_READ_RESULT = 51,
    };

    explicit OrvanEvent(int type);
    // Must stay virtual: Delete() runs in the base class, and derived events hold strings and
    // vectors to release.
    virtual ~OrvanEvent();
    // Destroys the event through its virtual destructor.
    virtual void Delete();

    int Type() const { return m_type; }
    Orvan::ERROR_CODE ErrorCode() { return m_error; }
    const void* Data() const { return m_data; }
    bool IsOK() const { return m_error == Orvan::OK; }
    void SetData(void* data) { m_data = data; }
    void SetError(Orvan::ERROR_CODE error) { m_error = error; }

protected:
    int m_type;
    Orvan::ERROR_CODE m_error = Orvan::OK;
    // Not owned: the destructor leaves it alone. It need not be an address either, as friend
    // results store a user id in it.
    void* m_data = nullptr;
};
