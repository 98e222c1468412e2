#include "sdk/litework/lw_result.h"

#include "sdk/core/json/json_read.h"
#include "sdk/litework/lenient_json.h"

namespace ov {
namespace litework {

ServerResult read_server_result(const Json::Value& reply)
{
    ServerResult result;
    const Json::Value* object = json_member(reply, "result");
    if (!object || !object->isObject()) {
        return result;
    }
    const int32_t code = member_int32(*object, "code", -1);
    result.error = (code <= -14001 && code >= -14007) ? -code : 0;
    result.read_rawdata = code == 0 || code == 403;
    return result;
}

const Json::Value& reply_rawdata(const Json::Value& reply)
{
    static const Json::Value none;
    const Json::Value* rawdata = json_member(reply, "rawdata");
    return rawdata ? *rawdata : none;
}

} // namespace litework
} // namespace ov
