#pragma once

#include <cstdint>

namespace ov {
namespace litework {

// Kinds of attribute: the same numbers in requests, replies and the cache.
enum AttributeId : int32_t {
    kAttrTitle = 101,           // work: strval title
    kAttrContent = 102,         // work: strval content
    kAttrAttachment = 103,      // work, multi: strval attachment entry
    kAttrMember = 104,          // work, multi: value role (0 poster), slaveid user, strval name
    kAttrLikeCount = 110,       // work: value count
    kAttrUserLike = 111,        // work: slaveid user, value 0 liked / -1 not
    kAttrOrganization = 114,    // work: value organisation id of the audience
    kAttrReplyContent = 201,    // reply: strval content
    kAttrReplyAttachment = 202, // reply, multi: strval attachment entry
    kAttrReplyAuthor = 203,     // reply: slaveid user, strval name
    kAttrReplyTarget = 204,     // reply: slaveid user answered, strval text
    kAttrReplyLikeCount = 205,  // reply: value count
    kAttrReplyUserLike = 206,   // reply: slaveid user, value 0 liked / -1 not
    kAttrMention = 208,         // reply, multi: slaveid user, strval text
    kAttrHidden = 301,          // personal: slaveid the hidden work
    kAttrLocalTop = 1000,       // cache only: value pin order, -1 unpinned
    kAttrCustomFirst = 2001,    // custom attributes: value and strval
    kAttrCustomLast = 2999,
};

inline bool is_custom_attribute(int64_t attrid)
{
    return attrid >= kAttrCustomFirst && attrid <= kAttrCustomLast;
}

} // namespace litework
} // namespace ov
