/*
 * Reports the stored log templates to the server and replaces them with the array it returns. The
 * setting holds the same JSON text that the response produces, so what one round trip stores is
 * what the next one parses for names and versions.
 */
#include "sdk/litework/pulls/lw_work_log_templates_executor.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/module_state.h"

#include <mutex>
#include <string>

namespace ov {
namespace litework {
namespace {

const char kTemplatesKey[] = "log_templates";

} // namespace

bool CLWWorkLogTemplatesExecutor::before_request()
{
    std::string text;
    {
        // The lock covers only the read; parsing works on the local copy.
        CLWDatabase& db = CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(db.mutex());
        db.get_setting(kTemplatesKey, text);
    }
    Json::Value stored;
    // With nothing usable stored, the request simply lists no templates.
    if (!parse_json(text.data(), text.data() + text.size(), stored) || !stored.isArray()) {
        return true;
    }
    for (const Json::Value& item : stored) {
        request()->set_template_version(member_text(item, "name", std::string()),
                                        member_int64(item, "version", 0));
    }
    return true;
}

void CLWWorkLogTemplatesExecutor::after_request(bool ok)
{
    const std::string& text = response()->template_text();
    if (!ok || text.empty()) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    // Held over both updates, so two answers arriving together cannot leave the setting and the
    // template store with different texts.
    std::lock_guard<std::mutex> lock(db.mutex());
    db.set_setting(kTemplatesKey, text);
    log_template_store(text.c_str());
}

} // namespace litework
} // namespace ov
