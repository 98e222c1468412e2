/*
 * Lists the held templates for the server and keeps the array it answers with, both as JSON and as
 * text ready to be stored.
 */
#include "sdk/litework/pulls/lw_work_log_templates.h"

#include <json/writer.h>

namespace ov {
namespace litework {

CLWRequestWorkLogTemplates::CLWRequestWorkLogTemplates() : CLWRequestBaseT("work.log_templates") {}

void CLWRequestWorkLogTemplates::set_template_version(const std::string& name, int64_t version)
{
    m_templates[name] = version;
}

Json::Value CLWRequestWorkLogTemplates::serialize_rawdata() const
{
    Json::Value templates(Json::arrayValue);
    for (const auto& entry : m_templates) {
        Json::Value item(Json::objectValue);
        item["name"] = entry.first;
        item["version"] = Json::Int64(entry.second);
        templates.append(item);
    }
    Json::Value rawdata(Json::objectValue);
    rawdata["templates"] = templates;
    return rawdata;
}

void CLWResponseWorkLogTemplates::unserialize_rawdata(const Json::Value& rawdata)
{
    // On a const value JsonCpp gives null for a missing key, so an absent "templates" ends here
    // too.
    if (!rawdata.isObject() || !rawdata["templates"].isArray()) {
        return;
    }
    m_templates = rawdata["templates"];
    // Leaves the text empty instead of "[]", which the executor takes as nothing to store, so the
    // held templates stay.
    if (m_templates.empty()) {
        return;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    m_text = Json::writeString(writer, m_templates);
}

} // namespace litework
} // namespace ov
