#pragma once

#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"
#include "sdk/litework/pulls/ilw_work_log_templates.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>

namespace ov {
namespace litework {

class CLWRequestWorkLogTemplates : public CLWRequestBaseT<ILWRequestWorkLogTemplates> {
public:
    CLWRequestWorkLogTemplates();

    // The templates held, by name; a name set again takes the later version.
    void set_template_version(const std::string& name, int64_t version);
    const std::map<std::string, int64_t>& templates() const { return m_templates; }

    // "templates": [{"name","version"}...] in name order.
    Json::Value serialize_rawdata() const override;

private:
    std::map<std::string, int64_t> m_templates;
};

class CLWResponseWorkLogTemplates : public CLWResponseBaseT<ILWResponseWorkLogTemplates> {
public:
    // The reply's "templates" when it was an array; an empty array otherwise.
    const Json::Value& templates() const { return m_templates; }
    // That array as compact JSON text when it had an element, else empty.
    const std::string& template_text() const { return m_text; }

    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    Json::Value m_templates{Json::arrayValue};
    std::string m_text;
};

} // namespace litework
} // namespace ov
