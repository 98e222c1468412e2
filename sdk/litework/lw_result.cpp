/*
 * Turns the "result" object of a server reply into an error value and a decision whether the typed
 * fields are read, and gives access to the reply's "rawdata".
 */
#include "sdk/litework/lw_result.h"

#include "sdk/core/json/json_read.h"
#include "sdk/core/json/lenient_json.h"

namespace ov {
namespace litework {
namespace {

// Read like success: the typed fields come with it.
const int32_t kCodeForbidden = 403;

} // namespace

ServerResult read_server_result(const Json::Value& reply)
{
    ServerResult result;
    const Json::Value* object = json_member(reply, "result");
    if (!object || !object->isObject()) {
        return result;
    }
    const Json::Value* code = json_member(*object, "code");
    if (!code) {
        return result;
    }
    result.code = lenient_int32(*code);
    result.read_rawdata = result.code == 0 || result.code == kCodeForbidden;
    if (result.read_rawdata) {
        result.error = 0;
    } else if (result.code <= -14001 && result.code >= -14007) {
        // The sign is dropped: -14003 becomes 14003, while -14008 is outside the range and keeps
        // the default -1.
        result.error = -result.code;
    }
    return result;
}

const Json::Value& reply_rawdata(const Json::Value& reply)
{
    // Static, so that the returned reference stays valid after the call.
    static const Json::Value none;
    const Json::Value* rawdata = json_member(reply, "rawdata");
    return rawdata ? *rawdata : none;
}

} // namespace litework
} // namespace ov
