#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

namespace devserver {

// Attribute ids of works and replies on the wire.
enum WorkAttribute : int {
    kAttrTitle = 101,
    kAttrContent = 102,
    kAttrAttachment = 103,
    kAttrMember = 104, // value: role (0 the creator), slaveid: the user
    kAttrLikeCount = 110,
    kAttrUserLike = 111, // slaveid: the user, value: 0 liked, -1 withdrawn
    kAttrOrganisation = 114,
    kAttrReplyContent = 201,
    kAttrReplyAttachment = 202,
    kAttrReplyAuthor = 203,
    kAttrReplyTarget = 204,
    kAttrReplyLikeCount = 205,
    kAttrReplyUserLike = 206,
    kAttrMention = 208,
    kAttrHidden = 301,   // personal, slaveid: the work, value: 0 hidden, -1 shown
    kAttrReadMark = 401, // personal, slaveid: the work, value: the newest reply id read
    kAttrCustomFirst = 2001,
    kAttrCustomLast = 2999,
};

inline bool IsCustomAttribute(int attrid)
{
    return attrid >= kAttrCustomFirst && attrid <= kAttrCustomLast;
}

// A member of a request's rawdata as a 64-bit integer, 0 when it is none.
int64_t WireInt64(const Json::Value& object, const char* key);

// One attribute object as the work server writes it (mtime = ctime).
Json::Value WireAttribute(int64_t cateid, int attrid, int64_t masterid, int64_t slaveid, int64_t value,
                          const std::string& strval, int64_t time);
// The attribute objects of a request's "attributes" ("unique", "multi" and
// "custom_unique"), those without a numeric "attrid" left out.
std::vector<Json::Value> RequestAttributes(const Json::Value& collections);
// Replaces the attribute with the same attrid, masterid and slaveid in the
// array (keeping its ctime), or appends it.
void SetWireAttribute(Json::Value& attributes, const Json::Value& attribute);
// The live count of the like attributes (value 0) with this attrid and masterid.
int64_t LikeCount(const Json::Value& attributes, int attrid, int64_t masterid);

} // namespace devserver
