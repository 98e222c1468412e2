/*
 * Masks a text in two passes: whole passport values in the JSON tree, then secrets in the text
 * written from it.
 */
#include "core/cms/CMSLogMask_p.h"

#include "core/base/JsonText.h"
#include "core/base/SecretMask.h"
#include "core/cms/CMSJson_p.h"

namespace {

void MaskPassports(Json::Value& value)
{
    if (value.isArray()) {
        for (Json::Value& item : value)
            MaskPassports(item);
        return;
    }
    if (!value.isObject())
        return;
    // getMemberNames returns a copy of the keys, so replacing values does not disturb the loop.
    for (const std::string& key : value.getMemberNames()) {
        if (key == "passport")
            value[key] = "***";
        else
            MaskPassports(value[key]);
    }
}

} // namespace

std::string MaskCmsText(const std::string& text)
{
    Json::Value root;
    // Text that is no JSON object or array gets the text pass alone.
    if (!JsonText::Parse(text, root) || !(root.isObject() || root.isArray()))
        return MaskSecrets(text);
    MaskPassports(root);
    return MaskSecrets(root.toStyledString());
}
