#pragma once

#include "sdk/litework/attribute.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <vector>

namespace ov {
namespace litework {

// The three attribute collections of a request or chat reply, each keyed by
// attribute id in ascending order. Each holds one reference per attribute;
// what a getter returns is borrowed and valid while the collection keeps it.
class AttributeCollections {
public:
    // Stores under the attribute's own id; the same attribute again is kept,
    // another one replaces (and releases) the old. Null: nothing.
    void put_unique(IAttribute* attribute);
    IAttribute* unique(int32_t attrid) const;
    void erase_unique(int32_t attrid);

    void add_multi(IAttribute* attribute);
    int multi_count(int32_t attrid) const;
    IAttribute* multi_at(int32_t attrid, int index) const;
    // The list stays, even when it becomes empty.
    void remove_multi_at(int32_t attrid, int index);
    void remove_multi(int32_t attrid);
    // Every multi attribute: ids ascending, each list in insertion order.
    std::vector<IAttribute*> all_multi() const;
    // Drops the first attribute of the id's list with that slaveid and value,
    // and the list when it is then empty; false when none matched.
    bool withdraw_multi(int32_t attrid, int64_t slaveid, int64_t value);

    // As put_unique, for ids 2001 to 2999 only (others: nothing).
    void put_custom_unique(IAttribute* attribute);

    // The custom-attribute operations of the requests and the chat reply.
    void set_custom_attribute(int attrid, const int64_t& value, const char* text);
    int custom_attribute_count() const;
    IAttribute* custom_attribute_at(int position) const;
    IAttribute* custom_attribute(int attrid) const;
    bool remove_custom_attribute_at(int position);
    bool remove_custom_attribute(int attrid);
    void clear_custom_attributes();

    void clear();

    // Arrays of attribute objects: unique and custom_unique by id, multi flat.
    Json::Value unique_json() const;
    Json::Value multi_json() const;
    Json::Value custom_unique_json() const;
    // {"custom_unique":[...],"multi":[...],"unique":[...]}
    Json::Value to_json() const;

private:
    using Unique = std::map<int32_t, AttributePtr>;
    using Multi = std::map<int32_t, std::vector<AttributePtr>>;

    static void put(Unique& collection, IAttribute* attribute);
    static Json::Value array_of(const Unique& collection);

    Unique m_unique;
    Multi m_multi;
    Unique m_customUnique;
};

} // namespace litework
} // namespace ov
