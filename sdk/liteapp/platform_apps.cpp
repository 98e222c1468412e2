/*
 * Answers questions about apps from the lite-app store: an organization's apps grouped by category
 * as JSON, a category's name, and the mark that makes an app common. The two text results are kept
 * in members of the manager, so a returned pointer holds only until the same method is called
 * again. user_apps and toggle_common hold the database mutex from their first store access to
 * their return; it is not recursive, so nothing they call may lock it again.
 */
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/platform_manager.h"

#include <json/writer.h>

#include <map>
#include <mutex>

namespace ov {
namespace liteapp {
namespace {

const char kCommonId[] = "common";
const char kCommonName[] = "常用";

struct Category {
    std::string name;
    Json::Value apps{Json::arrayValue};
};

} // namespace

const char* PlatformManager::user_apps(const char* orgid)
{
    const std::string org = orgid ? orgid : "";
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("liteapp-user_apps");
    std::lock_guard<std::mutex> lock(store::database().mutex());
    log->log(kqwf::log::LV_INFO, "start get user_apps , org %s", org.c_str());
    log->log(kqwf::log::LV_INFO, "start query database , org %s", org.c_str());
    const std::vector<OrgAppRow> rows = store::org_apps(org);
    for (const char* step : {" 1", " 2", ""}) {
        log->log(kqwf::log::LV_INFO, "query database success%s num %d, org %s , start parse data", step,
                 static_cast<int>(rows.size()), org.c_str());
    }
    Json::Value document(Json::objectValue);
    document["action"] = "get_user_apps";
    // The reference is to the array inside document, so what is appended to list later lands in
    // the final text. With no rows the array is still written, empty.
    Json::Value& list = document["rawdata"]["cate_apps"] = Json::Value(Json::arrayValue);
    // The map sorts categories by id, so the output follows that order and not the order of the
    // rows; apps inside a category keep their row order.
    std::map<std::string, Category> categories;
    for (const OrgAppRow& row : rows) {
        // A positive mark overrides the row's own category: a row with common 1 and cateid "7" is
        // listed under "common" and not under "7". Each row thus appears once, and a category
        // whose rows are all marked is left out.
        const bool common = row.common > 0 || row.cateid == kCommonId;
        const std::string id = common ? kCommonId : row.cateid;
        auto found = categories.find(id);
        if (found == categories.end()) {
            // The first row of a category supplies its name; later rows' cate_name is not looked
            // at.
            found = categories.emplace(id, Category{common ? kCommonName : row.cate_name}).first;
        }
        Json::Value app(Json::objectValue);
        app["appid"] = row.appid;
        app["name"] = row.name;
        app["icon"] = row.icon;
        app["version"] = row.version;
        kqwf::log::get_logger("liteapp-database")
            ->log(kqwf::log::LV_INFO, "app json is %s", Json::StyledWriter().write(app).c_str());
        found->second.apps.append(app);
    }
    log->log(kqwf::log::LV_INFO, "query database success  org %s , parse data success , start make json",
             org.c_str());
    for (const auto& entry : categories) {
        Json::Value item(Json::objectValue);
        item["cate"]["id"] = entry.first;
        item["cate"]["name"] = entry.second.name;
        item["apps"] = entry.second.apps;
        list.append(item);
    }
    m_userAppsText = Json::StyledWriter().write(document);
    log->log(kqwf::log::LV_INFO,
             "query database success  org %s , parse data success , make json success , return %s",
             org.c_str(), m_userAppsText.c_str());
    log->log(kqwf::log::LV_INFO, " get user_apps success , org %s , list %s", org.c_str(),
             m_userAppsText.c_str());
    return m_userAppsText.c_str();
}

const char* PlatformManager::cate_name(const char* cateid)
{
    std::string name;
    m_cateNameText = store::cate_name(cateid ? cateid : "", name) ? name : "unknown";
    return m_cateNameText.c_str();
}

bool PlatformManager::toggle_common(const char* appid)
{
    const std::string id = appid ? appid : "";
    std::lock_guard<std::mutex> lock(store::database().mutex());
    int32_t mark = 0;
    // An app without a mark, or with zero or a negative one, becomes 1; a positive one becomes -1.
    // Repeated calls on an unmarked app therefore store 1, -1, 1. Reading and writing under one
    // lock keeps two toggles from starting at the same mark.
    const int32_t next = store::common_mark(id, mark) && mark > 0 ? -1 : 1;
    store::set_common_mark(id, next);
    return next > 0;
}

bool PlatformManager::is_common(const char* appid)
{
    int32_t mark = 0;
    // Uses the same test as toggle_common, so a stored -1 reads as not common.
    return store::common_mark(appid ? appid : "", mark) && mark > 0;
}

} // namespace liteapp
} // namespace ov
