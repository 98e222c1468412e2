/*
 * Builds the attributes behind the requests' typed setters and files them in the request's
 * collections. Single ones go through put_unique and repeatable ones through add_multi. The value
 * stays 0 except for members.
 */
#include "sdk/litework/actions/lw_request_attributes_p.h"

#include "sdk/litework/attribute_ids.h"

namespace ov {
namespace litework {
namespace {

AttributePtr user_attribute(int32_t attrid, int64_t value, int64_t uid, const char* text)
{
    AttributePtr attribute = make_attribute(attrid, value, text);
    attribute->set_slaveid(uid);
    return attribute;
}

} // namespace

void put_text(AttributeCollections& collections, int32_t attrid, const char* text)
{
    // The temporary AttributePtr ends with this statement, so the collection must take its own
    // hold or copy during the call.
    collections.put_unique(make_attribute(attrid, 0, text).get());
}

void add_text(AttributeCollections& collections, int32_t attrid, const char* text)
{
    collections.add_multi(make_attribute(attrid, 0, text).get());
}

void put_user(AttributeCollections& collections, int32_t attrid, int64_t uid, const char* text)
{
    collections.put_unique(user_attribute(attrid, 0, uid, text).get());
}

void add_user(AttributeCollections& collections, int32_t attrid, int64_t uid, const char* text)
{
    collections.add_multi(user_attribute(attrid, 0, uid, text).get());
}

void add_member(AttributeCollections& collections, int role, int64_t uid, const char* name)
{
    // Role 2 for user 77 gives value 2 and slaveid 77, the pair by which remove_member finds it.
    collections.add_multi(user_attribute(kAttrMember, role, uid, name).get());
}

} // namespace litework
} // namespace ov
