/*
 * Turns stored JSON text into template records, tolerating members that are missing or of the
 * wrong kind. The parser walks the outer array and builds one record per object, which in turn
 * reads its layout sections through the same typed getters.
 */
#include "core/litework/LwLogTemplates.h"

#include "core/base/JsonText.h"

#include <json/json.h>


namespace {

// The value must be a JSON object, which the callers check first, as JsonCpp rejects a lookup by
// name on other kinds. A missing member reads as null and so gives an empty text.
std::string textOf(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

int64_t numberOf(const Json::Value& object, const char* name)
{
    // Whole numbers are taken at 64 bits. A fraction is cut, so 2.5 gives 2, but only within the
    // range of int; beyond it, and for a number written as text, the result is 0.
    const Json::Value& value = object[name];
    if (value.isInt64())
        return value.asInt64();
    if (value.isDouble() && value.isConvertibleTo(Json::intValue))
        return value.asInt();
    return 0;
}

std::string compactText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

LWCORE::DAY_TPL_ITEM templateOf(const Json::Value& element)
{
    LWCORE::DAY_TPL_ITEM item;
    // Keeps the whole element as text, including members that have no field in the record.
    item.json = compactText(element);
    item.icon = textOf(element, "icon");
    item.name = textOf(element, "name");
    item.version = numberOf(element, "version");
    const Json::Value& layout = element["layout"];
    // A template without a layout array is still returned, with no sections.
    if (!layout.isArray())
        return item;
    for (const Json::Value& part : layout) {
        if (!part.isObject())
            continue;
        LWCORE::DAY_TPL_LAYOUT section;
        section.index = static_cast<int32_t>(numberOf(part, "index"));
        section.size = static_cast<int32_t>(numberOf(part, "size"));
        section.summary = textOf(part, "summary");
        item.layout.push_back(section);
    }
    return item;
}

} // namespace

std::vector<LWCORE::DAY_TPL_ITEM> ParseLogTemplates(const std::string& text)
{
    std::vector<LWCORE::DAY_TPL_ITEM> items;
    Json::Value root;
    if (!JsonText::Parse(text, root) || !root.isArray())
        return items;
    for (const Json::Value& element : root) {
        if (element.isObject())
            items.push_back(templateOf(element));
    }
    return items;
}
