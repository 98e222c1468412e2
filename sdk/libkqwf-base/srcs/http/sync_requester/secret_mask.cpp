/*
 * Rebuilds a JSON tree recursively for logging, putting "***" in place of scalar members whose
 * names contain a secret word, and leaves the input unchanged.
 */
#include "http/sync_requester/secret_mask.h"

#include <algorithm>
#include <cctype>

namespace kqwf {
namespace http {

bool is_secret_name(const std::string& name)
{
    static const char* const kParts[] = {"token",  "passport", "password", "passwd",     "pwd",
                                         "secret", "smscode",  "sms_code", "verifycode", "verify_code"};
    std::string lower(name);
    // Only the name is lowered, so entries in kParts must be lower case themselves: smsCode
    // becomes smscode and matches.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kParts), std::end(kParts),
                       [&](const char* part) { return lower.find(part) != std::string::npos; });
}

Json::Value mask_secrets(const Json::Value& value)
{
    if (value.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const auto& item : value) {
            out.append(mask_secrets(item));
        }
        return out;
    }
    if (!value.isObject()) {
        return value;
    }
    Json::Value out(Json::objectValue);
    for (const auto& name : value.getMemberNames()) {
        const Json::Value& member = value[name];
        // A container under a secret name is walked instead of replaced, so
        // {"tokens":{"inner":"x"}} keeps x; null stays null.
        bool hide = is_secret_name(name) && !member.isObject() && !member.isArray() && !member.isNull();
        out[name] = hide ? Json::Value("***") : mask_secrets(member);
    }
    return out;
}

} // namespace http
} // namespace kqwf
