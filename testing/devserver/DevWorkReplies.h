#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

namespace devserver {

// The replies of the development stack's work items in their wire form, with
// ids from one counter. Every call locks; results are copies.
class DevWorkReplies {
public:
    // Stores uid's reply of a "work.reply" rawdata under a new id; the
    // answer's rawdata ("workid", "replyid", "ctime", "attachments").
    Json::Value add(uint32_t uid, const std::string& name, const Json::Value& rawdata);
    // Marks uid's own reply deleted (status -1, a new mtime); the answer's
    // rawdata ("workid", "replyid", "mtime"), null when uid may not.
    Json::Value remove(uint32_t uid, int64_t workid, int64_t replyid);
    // "reply.update" of uid's own reply: its custom attributes set, a new
    // mtime; the answer's rawdata ("workid", "replyid", "mtime"), null when
    // uid may not.
    Json::Value update(uint32_t uid, const Json::Value& rawdata);
    // "work.like" of a reply by uid, or its withdrawal; the answer's rawdata
    // ("workid", "replyid", "mtime", "like", "like_num"), null for a reply
    // that is not there.
    Json::Value like(uint32_t uid, int64_t workid, int64_t replyid, bool liked);
    // A page of "reply.pull" ({"replys": [...]}): on opening, the replies
    // above the client's highest id (the newest "limit" at first, the next
    // ones after that) and the ones it holds deleted since its latest reply
    // time; for earlier ones, the newest below its lowest id.
    Json::Value pull(const Json::Value& rawdata) const;

private:
    Json::Value* live(int64_t workid, int64_t replyid);
    Json::Value* ownLive(uint32_t uid, int64_t workid, int64_t replyid);
    static int64_t changeTime(const Json::Value& reply);

    mutable std::mutex m_mutex;
    std::map<int64_t, std::map<int64_t, Json::Value>> m_replies; // work -> reply id -> record
    int64_t m_nextId = 1;
};

} // namespace devserver
