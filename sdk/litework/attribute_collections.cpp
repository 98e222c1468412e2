/*
 * Keeps attributes in three collections: unique ones with one entry per id, multi ones with a list
 * per id, and custom ones with one entry per custom id. The collections hold counted references,
 * while lookups return plain pointers that stay valid only as long as something holds the
 * attribute. Null attributes are ignored, and a lookup that misses gives null. to_json writes the
 * three collections side by side, with the multi lists flattened by all_multi.
 */
#include "sdk/litework/attribute_collections.h"

#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/attribute_json.h"

#include <iterator>

namespace ov {
namespace litework {

// The key is the attribute's own id, so a second one with the same id replaces the first. The id
// has to be set before the call, because a later set_attrid does not move the entry.
void AttributeCollections::put(Unique& collection, IAttribute* attribute)
{
    if (!attribute) {
        return;
    }
    // SharedPtr's assignment keeps the same object as it is and takes the new
    // reference before dropping the old one.
    collection[static_cast<int32_t>(attribute->attrid())] = attribute;
}

void AttributeCollections::put_unique(IAttribute* attribute)
{
    put(m_unique, attribute);
}

IAttribute* AttributeCollections::unique(int32_t attrid) const
{
    auto found = m_unique.find(attrid);
    return found == m_unique.end() ? nullptr : found->second.get();
}

void AttributeCollections::erase_unique(int32_t attrid)
{
    m_unique.erase(attrid);
}

// Appends without a check for duplicates, so the same attribute can appear twice.
void AttributeCollections::add_multi(IAttribute* attribute)
{
    if (attribute) {
        m_multi[static_cast<int32_t>(attribute->attrid())].push_back(AttributePtr(attribute));
    }
}

int AttributeCollections::multi_count(int32_t attrid) const
{
    auto found = m_multi.find(attrid);
    return found == m_multi.end() ? 0 : static_cast<int>(found->second.size());
}

IAttribute* AttributeCollections::multi_at(int32_t attrid, int index) const
{
    auto found = m_multi.find(attrid);
    if (found == m_multi.end() || index < 0 || index >= static_cast<int>(found->second.size())) {
        return nullptr;
    }
    return found->second[static_cast<size_t>(index)].get();
}

// Later entries move down: removing index 0 of three leaves indexes 0 and 1. An emptied list stays
// under its id, and multi_count gives 0 for it.
void AttributeCollections::remove_multi_at(int32_t attrid, int index)
{
    auto found = m_multi.find(attrid);
    if (found == m_multi.end() || index < 0 || index >= static_cast<int>(found->second.size())) {
        return;
    }
    found->second.erase(found->second.begin() + index);
}

void AttributeCollections::remove_multi(int32_t attrid)
{
    m_multi.erase(attrid);
}

std::vector<IAttribute*> AttributeCollections::all_multi() const
{
    std::vector<IAttribute*> all;
    for (const auto& entry : m_multi) {
        for (const AttributePtr& attribute : entry.second) {
            all.push_back(attribute.get());
        }
    }
    return all;
}

// Removes only the first entry whose slaveid and value both match. With (7,1), (7,2), (7,1),
// withdrawing 7 and 1 leaves (7,2), (7,1).
bool AttributeCollections::withdraw_multi(int32_t attrid, int64_t slaveid, int64_t value)
{
    auto found = m_multi.find(attrid);
    if (found == m_multi.end()) {
        return false;
    }
    std::vector<AttributePtr>& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->slaveid() == slaveid && (*it)->value() == value) {
            list.erase(it);
            if (list.empty()) {
                // This destroys the vector that list refers to, so neither list nor the iterators
                // may be used afterwards.
                m_multi.erase(found);
            }
            return true;
        }
    }
    return false;
}

// An id that is_custom_attribute rejects is ignored, which keeps other ids out of this collection.
void AttributeCollections::put_custom_unique(IAttribute* attribute)
{
    if (attribute && is_custom_attribute(attribute->attrid())) {
        put(m_customUnique, attribute);
    }
}

void AttributeCollections::set_custom_attribute(int attrid, const int64_t& value, const char* text)
{
    if (!is_custom_attribute(attrid)) {
        return;
    }
    AttributePtr attribute = make_attribute(attrid, value, text);
    // The collection takes its own reference before the local one goes.
    put_custom_unique(attribute.get());
}

int AttributeCollections::custom_attribute_count() const
{
    return static_cast<int>(m_customUnique.size());
}

IAttribute* AttributeCollections::custom_attribute_at(int position) const
{
    // With three entries, positions 0 to 2 are valid and 3 gives null. The check also keeps
    // std::next from stepping past the end, which is undefined.
    if (position < 0 || position >= custom_attribute_count()) {
        return nullptr;
    }
    return std::next(m_customUnique.begin(), position)->second.get();
}

IAttribute* AttributeCollections::custom_attribute(int attrid) const
{
    auto found = m_customUnique.find(attrid);
    return found == m_customUnique.end() ? nullptr : found->second.get();
}

bool AttributeCollections::remove_custom_attribute_at(int position)
{
    if (position < 0 || position >= custom_attribute_count()) {
        return false;
    }
    // Entries after the removed one move down a position, so positions read earlier no longer
    // hold.
    m_customUnique.erase(std::next(m_customUnique.begin(), position));
    return true;
}

bool AttributeCollections::remove_custom_attribute(int attrid)
{
    return m_customUnique.erase(attrid) > 0;
}

void AttributeCollections::clear_custom_attributes()
{
    m_customUnique.clear();
}

void AttributeCollections::clear()
{
    m_unique.clear();
    m_multi.clear();
    m_customUnique.clear();
}

Json::Value AttributeCollections::array_of(const Unique& collection)
{
    Json::Value array(Json::arrayValue);
    for (const auto& entry : collection) {
        array.append(attribute_to_json(entry.second.get()));
    }
    return array;
}

Json::Value AttributeCollections::unique_json() const
{
    return array_of(m_unique);
}

Json::Value AttributeCollections::multi_json() const
{
    Json::Value array(Json::arrayValue);
    for (IAttribute* attribute : all_multi()) {
        array.append(attribute_to_json(attribute));
    }
    return array;
}

Json::Value AttributeCollections::custom_unique_json() const
{
    return array_of(m_customUnique);
}

Json::Value AttributeCollections::to_json() const
{
    // Each key is written even when its collection is empty, as an empty array.
    Json::Value object(Json::objectValue);
    object["unique"] = unique_json();
    object["multi"] = multi_json();
    object["custom_unique"] = custom_unique_json();
    return object;
}

} // namespace litework
} // namespace ov
