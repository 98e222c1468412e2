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
    kAttrOrganisation = 114,
    kAttrReplyContent = 201,
    kAttrReplyAttachment = 202,
    kAttrReplyAuthor = 203,
    kAttrReplyTarget = 204,
    kAttrMention = 208,
};

// One attribute object as the work server writes it (mtime = ctime).
Json::Value WireAttribute(int64_t cateid, int attrid, int64_t masterid, int64_t slaveid, int64_t value,
                          const std::string& strval, int64_t time);
// The attribute objects of a request's "attributes" ("unique", "multi" and
// "custom_unique"), those without a numeric "attrid" left out.
std::vector<Json::Value> RequestAttributes(const Json::Value& collections);

} // namespace devserver
