#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Records of the message database as the core and the GUI pass them by value.
namespace Orvan {

enum ROOM_TYPE {
    ROOM_TYPE_OTHERS = 0,
    ROOM_TYPE_CHAT = 1,
    ROOM_TYPE_GROUPCHAT = 2,
    ROOM_TYPE_BULLETIN = 3,
    ROOM_TYPE_MYDEVICE = 4,
    ROOM_TYPE_MASSCHAT = 5,
    ROOM_TYPE_CUSTOMER_SERVICE = 6,
};

// One message.
struct RoomMsg {
    std::string id;
    int64_t time = 0;
    std::string room_id;
    uint32_t from_uid = 0; // 0: sent by this account
    uint32_t to_uid = 0;
    int32_t type = 1; // -1 recalled, 0 event, 1 text, 2 expression, 3 user card,
                      // 4 org card, 5 file, 6 image, 7 voice, 8 HTML, 10000 reminder
    std::string text;
    int32_t read = 0;
    std::string url;
    bool show_grp_read = false;
    std::map<uint32_t, bool> member_read;
    std::vector<uint32_t> at_uids;
    std::vector<std::string> at_names;
    std::vector<uint32_t> mass_uids;
};

// Where a message stands in its room's order: by time, then by the order in
// which it was stored, so that messages of one millisecond keep one order and
// pages can start and end between them. Time 0: no place (before the newest
// as a bound going back, the oldest going forward).
struct MsgPlace {
    int64_t time = 0;
    int64_t row = 0;
};

// Message id to the member read map of that message.
using MsgReadStateMap = std::map<std::string, std::map<uint32_t, bool>>;

// One row of the room table.
struct RoomInfo {
    std::string id;
    std::string name;
    int32_t type = ROOM_TYPE_CHAT;
    int32_t active = 0;
    int32_t topmost = 0;
    std::string subject;
    std::string description;
    std::string mode;
    std::string level;
    int64_t create_time = 0;
    int32_t alert = 1;
};

struct UserCard {
    uint32_t uid = 0;
    std::string mobile;
    std::string name;
    int32_t sex = 0;
    std::string signature;
    std::string photourl;
};

struct OrgCard {
    uint32_t uid = 0;
    std::string mobile;
    std::string name;
    int32_t sex = 0;
    std::string signature;
    std::string photourl;
    std::string email;
    std::string telephone;
    std::string position;
    int32_t member_state = 0; // 0 invited, 1 member
    std::string org_name;
    std::string org_info;
    std::vector<std::pair<std::string, std::string>> custom_data; // (title, content)
};

// One file-transfer record, a row of the file table.
struct FileInfo {
    int32_t id = 0;
    int32_t offline = 0;
    std::string file_name;
    std::string file_md5;
    std::string trans_id;
    int64_t server_expires = 0;
    std::string url;
    std::string file_path;
    std::string folder_path; // not stored
    int64_t file_size = 0;
    int32_t finished = 0;
    int32_t error_type = 0;
};

// One search hit.
struct MsgSearchItem {
    std::string id;
    int64_t time = 0;
    std::string room_id;
    uint32_t from_uid = 0;
    int32_t type = 0;
    std::string text;
};

// The hits of one room.
struct MsgSearchBrief {
    int32_t count = 0;
    std::string room_id;
};

} // namespace Orvan
