#pragma once

#include "sdk/liteapp/iapp_info.h"

#include <json/value.h>

#include <cstdint>
#include <string>

namespace ov {
namespace liteapp {

// The description read from an installed package's "package.json".
class AppInfo : public IAppInfo {
public:
    // The record of an app that is not installed: empty texts, zero numbers.
    static const AppInfo& empty();

    int type() const override { return m_type; }
    const char* rn_target_version() const override { return m_rnTargetVersion.c_str(); }
    const char* entry() const override { return m_entry.c_str(); }
    const char* resource() const override { return m_resource.c_str(); }
    int orientation() const override { return m_orientation; }
    int version() const override { return m_version; }
    const char* version_name() const override { return m_versionName.c_str(); }
    const std::string& name() const { return m_name; }
    const std::string& icon() const { return m_icon; }

    // Takes the members of a parsed package description (defaults for a
    // root that is no object).
    void read(const std::string& appid, const Json::Value& package);

    // "1.0.0" from 1, "2.5.0" from 250: the first three decimal digits.
    static std::string version_name_of(int32_t version);

private:
    std::string m_appid;
    std::string m_name;
    std::string m_icon;
    int32_t m_type = 0;
    std::string m_rnTargetVersion;
    std::string m_entry;
    std::string m_resource;
    int32_t m_orientation = 0;
    int32_t m_version = 0;
    std::string m_versionName;
};

} // namespace liteapp
} // namespace ov
