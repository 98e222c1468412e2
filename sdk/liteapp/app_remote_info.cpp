/*
 * Fills the server's record of an app from one of two sources: an item of the server's JSON
 * answer, or the row stored for an app id. Both replace the values held before.
 */
#include "sdk/liteapp/app_remote_info.h"

#include "sdk/core/json/lenient_json.h"

namespace ov {
namespace liteapp {

IAppRemoteInfo::IAppRemoteInfo() = default;
IAppRemoteInfo::IAppRemoteInfo(const IAppRemoteInfo&) = default;
IAppRemoteInfo& IAppRemoteInfo::operator=(const IAppRemoteInfo&) = default;
IAppRemoteInfo::~IAppRemoteInfo() = default;

void AppRemoteInfo::from_json(const Json::Value& item)
{
    m_row.appid = member_text(item, "appid", "");
    m_row.bind_orgid = member_text(item, "bind_orgid", "");
    m_row.bind_euid = member_text(item, "bind_euid", "");
    m_row.cateid = member_text(item, "cateid", "");
    m_row.name = member_text(item, "name", "");
    m_row.icon = member_text(item, "icon", "");
    m_row.resource = member_text(item, "resource", "");
    // An item without a version counts as version 1, which keeps it apart from the 0 of an app
    // without a stored row.
    m_row.version = member_int32(item, "version", 1);
    m_row.sha256 = member_text(item, "sha256", "");
}

void AppRemoteInfo::load(const std::string& appid)
{
    // Starting from a fresh row keeps values of an earlier load from surviving when the id has no
    // row.
    AppRow row;
    store::read_app(appid, row);
    m_row = row;
}

} // namespace liteapp
} // namespace ov
