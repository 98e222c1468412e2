/*
 * Converts attributes between IAttribute objects and flat JSON objects of eight members. Writing
 * and reading use the same member names, so a renamed key must change in both functions. The array
 * reader creates the attributes and leaves filling them to the single-object reader.
 */
#include "sdk/litework/attribute_json.h"

#include "sdk/core/json/lenient_json.h"

namespace ov {
namespace litework {

Json::Value attribute_to_json(const IAttribute* attribute)
{
    Json::Value object(Json::objectValue);
    if (!attribute) {
        return object;
    }
    object["cateid"] = Json::Int64(attribute->cateid());
    object["attrid"] = Json::Int64(attribute->attrid());
    object["masterid"] = Json::Int64(attribute->masterid());
    object["slaveid"] = Json::Int64(attribute->slaveid());
    object["value"] = Json::Int64(attribute->value());
    object["strval"] = attribute->strval();
    object["ctime"] = Json::Int64(attribute->ctime());
    object["mtime"] = Json::Int64(attribute->mtime());
    return object;
}

void read_attribute(const Json::Value& object, IAttribute* attribute)
{
    if (!attribute) {
        return;
    }
    attribute->set_cateid(member_int64(object, "cateid", 0));
    attribute->set_attrid(member_int32(object, "attrid", 0));
    attribute->set_masterid(member_int64(object, "masterid", 0));
    attribute->set_slaveid(member_int64(object, "slaveid", 0));
    attribute->set_value(member_int64(object, "value", 0));
    attribute->set_ctime(member_int64(object, "ctime", 0));
    attribute->set_mtime(member_int64(object, "mtime", 0));
    // The text from member_text is a temporary that lives until this statement ends, so the
    // pointer stays valid during the call.
    attribute->set_strval(member_text(object, "strval", std::string()).c_str());
}

void read_attribute_array(const Json::Value& value, std::vector<AttributePtr>& list)
{
    if (!value.isArray()) {
        return;
    }
    for (const Json::Value& element : value) {
        // An element that is no object still adds an entry: [{"attrid":101}, 5] appends two
        // attributes, the second with zeros and an empty text.
        AttributePtr attribute(new CAttribute());
        read_attribute(element, attribute.get());
        list.push_back(attribute);
    }
}

} // namespace litework
} // namespace ov
