/*
 * Turns a parsed package description into a record, giving each member a default, and derives a
 * three-part version name from the integer version when the package supplies none. The number is
 * therefore read and corrected before the name.
 */
#include "sdk/liteapp/app_info.h"

#include "base/log/logger.h"
#include "sdk/core/json/lenient_json.h"

#include <cmath>
#include <cstdio>

namespace ov {
namespace liteapp {

IAppInfo::IAppInfo() = default;
IAppInfo::IAppInfo(const IAppInfo&) = default;
IAppInfo& IAppInfo::operator=(const IAppInfo&) = default;
IAppInfo::~IAppInfo() = default;

const AppInfo& AppInfo::empty()
{
    // Allocated once and not destroyed, so references to it stay valid even during process exit.
    static const AppInfo* none = new AppInfo();
    return *none;
}

void AppInfo::read(const std::string& appid, const Json::Value& package)
{
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("liteapp-manager");
    m_appid = appid;
    m_name = member_text(package, "name", "liteapp");
    m_icon = member_text(package, "icon", "");
    m_type = member_int32(package, "type", 0);
    m_rnTargetVersion = member_text(package, "rn_target_version", "0");
    m_orientation = member_int32(package, "orientation", 0);
    m_version = member_int32(package, "version", 1);
    if (m_version < 1) {
        m_version = 1;
    }
    m_versionName = member_text(package, "version_name", "-1");
    // The default "-1", like other text starting with '-', counts as no name. A name given as
    // empty text stays empty.
    if (!m_versionName.empty() && m_versionName[0] == '-') {
        m_versionName = version_name_of(m_version);
    }
    m_entry = member_text(package, "entry", "");
    log->log(kqwf::log::LV_INFO, "resource id name is %s", "resource");
    m_resource = member_text(package, "resource", "");
    log->log(kqwf::log::LV_INFO, "app info %s", m_name.c_str());
}

std::string AppInfo::version_name_of(int32_t version)
{
    int digits = 1;
    for (int32_t rest = version / 10; rest != 0; rest /= 10) {
        ++digits;
    }
    // Scales the number to three digits and cuts off the rest: 1 becomes 100 and "1.0.0", 250
    // stays 250, 1234 becomes 123 and "1.2.3".
    const int64_t s = static_cast<int64_t>(version * 100.0 / std::pow(10.0, digits - 1));
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", static_cast<int>(s / 100), static_cast<int>((s / 10) % 10),
                  static_cast<int>(s % 10));
    return text;
}

} // namespace liteapp
} // namespace ov
