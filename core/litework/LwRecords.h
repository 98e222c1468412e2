#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Records that the work-item core and the GUI exchange by value.
namespace LWCORE {

// An emoticon of a content: (emoticon id, name).
using LW_FACE_ITEM = std::pair<std::string, std::string>;
// An image of a content: (image id, local path, cache path or URL by list).
using LW_IMAGE_ITEM = std::pair<std::string, std::string>;

// One work item: a knowledge article, a task or a daily log.
struct LW_ARTICLE_DATA {
    int32_t type = 0;       // ov::litework::work_type: 0 knowledge, 1 task, 2 daily log
    int32_t sendstate = 0;  // -1 on the outbox's list entries
    int32_t topvalue = -1;  // pinned from 0 up
    int32_t hidevalue = -1; // the user's own hide mark
    std::string myworkid;   // local id of a work this client posts
    int64_t workid = 0;     // the server's id, 0 before it accepted the work
    uint32_t creatorid = 0;
    uint32_t orgid = 0;   // send scope: the whole organisation
    uint32_t groupid = 0; // send scope: a group with its sub-groups (posting only)
    std::string title;
    std::string html; // HTML body, or the stored content document until converted
    std::string summary;
    int64_t ctime = 0;
    int64_t expires = 0; // task deadline
    int32_t advance_time = 0;
    int32_t taskstatus = 0; // 1 closed
    int64_t remindvalue = 0;
    std::string version = "1.0.0";
    std::string from = "pc"; // "pc", "Android" or "iOS"
    bool flag = false;
    bool isread = false;
    int64_t lastreplyid = 0;
    int64_t readmark = -1; // newest reply id read; read from 0 up
    std::vector<uint32_t> likeuids;
    std::vector<uint32_t> sendscope; // members of role 1
    std::vector<uint32_t> role2uids;
    std::vector<uint32_t> taskuids; // members of role 3
    std::vector<LW_FACE_ITEM> faces;
    std::vector<LW_IMAGE_ITEM> imgurls;   // after an upload: id and server URL
    std::vector<LW_IMAGE_ITEM> imgs;      // id and local (or cache) path
    std::vector<LW_IMAGE_ITEM> imgcaches; // after an upload: id and cache copy
    std::vector<Orvan::FileInfo> files;   // attachments
};

// One reply to a work item.
struct LW_REPLY_DATA {
    std::string localid; // the GUI's own id of a reply it composes
    int32_t kind = 0;    // 1 for a reply the GUI composes
    std::string version = "1.0.0";
    std::string from = "pc";
    int32_t sendstate = 0; // 1 for a reply the GUI composes
    int64_t workid = 0;
    int64_t replyid = 0;
    uint32_t fromuid = 0; // the author
    uint32_t touid = 0;   // the person answered, 0: none
    std::string toname;
    int64_t ctime = 0;
    std::string html;                    // HTML body, or the stored content document until converted
    std::map<uint32_t, std::string> ats; // mentioned users: uid to display name
    std::vector<uint32_t> likeuids;
    std::vector<std::string> imgs; // image URLs
    std::vector<Orvan::FileInfo> files;
};

// One section of a daily-log template's layout.
struct DAY_TPL_LAYOUT {
    int32_t index = 0;
    int32_t size = 0;
    std::string summary;
};

// One daily-log template.
struct DAY_TPL_ITEM {
    std::string json; // the whole template as compact JSON text
    std::string icon;
    std::string name;
    int64_t version = 0;
    std::vector<DAY_TPL_LAYOUT> layout;
};

// One author of daily logs that the user may read, with the newest log.
struct LW_DALIY_AUTH_DATA {
    uint32_t uid = 0;
    std::string name;
    int64_t ctime = 0; // of the newest log
    int32_t reserved = 0;
    int32_t allread = 1; // 0 once one log of the author is unread
    int64_t workid = 0;  // the newest log
    std::string title;
    std::string summary;
};

} // namespace LWCORE
