#pragma once

// Codes that cross the library boundary to the GUI, which switches on their numbers.
// Int-backed: a room creation's event passes the server's raw error code (403...) on.
namespace Orvan {

enum ERROR_CODE : int {
    OK = 0,
    NET_INIT_ERR = 1,
    PROXY_ERR = 2,
    REQUEST_ERR = 3,
    CONNECT_TIMEOUT = 4,
    RECV_TIMEOUT = 5,
    SERVER_ERROR = 6,
    CMS_PARAMETER_ERR = 7,
    CMS_PASSPORT_INVALID = 8,
    CMS_MOBILE_NOT_USER = 9,
    CMS_VALIDCODE_WRONG = 10,
    CMS_PASSWORD_WRONG = 11,
    CMS_GROUP_NOTEXIST = 12,
    CMS_ORGINVITE_INVALID = 13,
    CMS_VALIDCODE_EXPIRES = 14,
    CMS_VALIDCODE_TOOQUICK = 15,
    CMS_VALIDCODE_TOOMANYTRIES = 16,
    JSON_PARSE_ERR = 17,
    IM_BAD_REQUEST = 18,
    IM_AUTH_FAILED = 19,
    IM_PASSWORD_CHANGED = 20,
    IM_CONNECT_CONFLICT = 21,
    IM_FORBIDDEN = 22,
    IM_SERVER_ERROR = 23,
    IM_SERVER_TIMEOUT = 24,
    PARAMETER_ERR = 25,
    WRITE_DB_FAILED = 26,
    ANOTHER_LOGINED = 27,
    P2P_PEERSTATE_ERR = 28,
    P2P_REFUSE = 29,
    FILE_TRANSFER_ERR = 30,
};

// Why the session went offline.
enum OFFLINE {
    OFFLINE_CONNECT_CONFLICT = 0,
    OFFLINE_PASSPORT_INVALID = 1,
    OFFLINE_PASSWORD_CHANGED = 2,
    OFFLINE_OTHER = 3,
};

// Kind of change in friend, organisation and room-member events.
enum DATA_CHANGE_TYPE {
    DATA_REMOVED = 0,
    DATA_ADDED = 1,
    DATA_CHANGED = 2,
    DATA_ADDED_BY_ACCEPT = 3,
};

} // namespace Orvan
