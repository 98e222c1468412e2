#pragma once

// The typed attribute setters the requests share, as operations on their
// collections.

#include "sdk/litework/attribute_collections.h"

#include <cstdint>

namespace ov {
namespace litework {

// A new attribute of that id and text into unique, replacing the old one.
void put_text(AttributeCollections& collections, int32_t attrid, const char* text);
// A new attribute of that id and text appended to its multi list.
void add_text(AttributeCollections& collections, int32_t attrid, const char* text);
// A new attribute naming a user (slaveid) with a text: into unique, or
// appended to its multi list.
void put_user(AttributeCollections& collections, int32_t attrid, int64_t uid, const char* text);
void add_user(AttributeCollections& collections, int32_t attrid, int64_t uid, const char* text);
// A new member (list 104): value the role, slaveid the user, strval the name.
void add_member(AttributeCollections& collections, int role, int64_t uid, const char* name);

} // namespace litework
} // namespace ov
