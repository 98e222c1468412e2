/*
 * Sends a work's hide flag and caches the resulting mark. The mark comes from the server's answer
 * or, when the work turns out to be hidden already, is built here; both ways end in the same save.
 */
#include "sdk/litework/actions/lw_work_hide.h"

#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {
namespace {

// The server's answers to hiding a work that is hidden already.
bool hidden_already(int error)
{
    return error == 14006 || error == 14007;
}

} // namespace

Json::Value CLWRequestWorkHide::serialize_rawdata() const
{
    Json::Value rawdata = CLWWorkIdRequestT::serialize_rawdata();
    rawdata["hide"] = m_hide;
    return rawdata;
}

void CLWResponseWorkHide::unserialize_rawdata(const Json::Value& rawdata)
{
    AttributePtr mark = read_attribute_object(rawdata, "hide_attr");
    if (mark) {
        m_hideAttr = mark;
    }
}

void CLWWorkHideExecutor::after_request(bool ok)
{
    CLWResponseWorkHide& answer = *response();
    const int64_t workid = request()->workid();
    // The work id is taken from the request, and before the failure check, so the answer names its
    // work even when the call failed.
    answer.set_workid(workid);
    if (!ok) {
        // With hide 1, error 14006 goes on as a success; with hide 0 the same error stays a
        // failure.
        if (request()->hide() != 1 || !hidden_already(answer.error_code())) {
            return;
        }
        answer.set_error(0);
        AttributePtr mark(new CAttribute());
        mark->set_cateid(signed_in_uid());
        mark->set_attrid(kAttrHidden);
        mark->set_masterid(signed_in_uid());
        mark->set_slaveid(workid);
        answer.set_hide_attr(mark.get());
    }
    // A successful answer without a "hide_attr" object can also arrive here, with nothing to save.
    if (!answer.hide_attr()) {
        return;
    }
    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_attribute(answer.hide_attr());
}

} // namespace litework
} // namespace ov
