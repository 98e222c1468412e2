#include "core/cms/CMSStructGroupChanged.h"

#include "core/cms/CMSJson_p.h"

bool CMSStructGroupChanged::Parse(const char* notice)
{
    try {
        Json::Value raw;
        if (BeginParse(notice, raw) != kReadKeys)
            return false;
        return CMSJson::GetUInt(raw, "orgid", orgid) && CMSJson::GetUInt(raw, "grpid", grpid) &&
               CMSJson::GetUInt64(raw, "version", version);
    } catch (const Json::Exception&) {
        // A malformed notice must not end the IM dispatch thread.
        return false;
    }
}
