/*
 * Carries one request envelope to the work service and brings back the parsed JSON reply.
 * post_envelope logs a masked copy, connects and posts through the caller's requester, then reads
 * and parses the answer. The port rotation is shared by all round trips, so consecutive ones go to
 * different ports. A false return comes with a non-zero error.
 */
#include "sdk/litework/lw_round_trip.h"

#include "base/clock/clock.h"
#include "base/log/logger.h"
#include "http/parser/parser.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "http/sync_requester/secret_mask.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/module_settings.h"
#include "sdk/litework/module_state.h"

#include <json/writer.h>

#include <string>

namespace ov {
namespace litework {
namespace {

const int kKeepAliveSeconds = 30;
const int kHttpOk = 200;

kqwf::log::ILogAppender* work_log()
{
    return kqwf::log::get_logger("litework");
}

kqwf::log::ILogAppender* common_log()
{
    return kqwf::log::get_logger("common");
}

kqwf::ServerOptions server_options(const SettingsValues& settings)
{
    kqwf::ServerOptions options;
    options.proxy = settings.proxy;
    options.server = settings.server;
    options.server.port = next_server_port(options.server.port);
    return options;
}

// A connect or send failure always ends in a non-zero error.
int connection_error(kqwf::HTTPBaseSyncRequester& http)
{
    const int error = http.last_error();
    return error != 0 ? error : -1;
}

} // namespace

int next_server_port(int configured)
{
    // fetch_add gives the old count, so the first call has step 1. With 8000 configured the calls
    // return 8001 to 8005, then 8000 at step 6, then 8001 again.
    const uint32_t step = server_port_counter().fetch_add(1) + 1;
    return configured + static_cast<int>(step % 6);
}

int64_t now_ms()
{
    return static_cast<int64_t>(kqwf::tick_count_ms());
}

bool post_envelope(kqwf::HTTPBaseSyncRequester& http, const Json::Value& root, Json::Value& reply, int& error)
{
    // Only the logged text is masked; the root posted below is sent as it was given.
    const std::string indented =
        Json::writeString(Json::StreamWriterBuilder(), kqwf::http::mask_secrets(root));
    common_log()->log(kqwf::log::LV_DEBUG, "request >> %s", indented.c_str());
    const int64_t sent = now_ms();
    // One copy serves the whole round trip, so a setting changed meanwhile counts from the next
    // one.
    const SettingsValues settings = module_settings().current();
    const kqwf::ServerOptions options = server_options(settings);
    work_log()->log(kqwf::log::LV_INFO, "get_server>> %s : %d", options.server.host, options.server.port);
    if (!http.connect(options) || !http.post_json("/", root, kKeepAliveSeconds)) {
        error = connection_error(http);
        return false;
    }
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    // Set before the read, which is what the limit applies to.
    http.set_max_body(settings.max_reply);
    if (!http.read_response(parser)) {
        work_log()->log(kqwf::log::LV_ERROR, "read http response error");
        error = http.last_error();
        if (error == 0) {
            work_log()->log(kqwf::log::LV_ERROR, "parse http protocol error!");
            error = -1;
        }
        return false;
    }
    const auto* result = static_cast<const kqwf::http::ParseResponseResult*>(parser->result());
    const std::string body(result->body(), result->body_size());
    work_log()->log(kqwf::log::LV_INFO, "do request/response used %d milliseconds",
                    static_cast<int>(now_ms() - sent));
    common_log()->log(kqwf::log::LV_DEBUG, "response >> %s", body.c_str());
    const int status = result->status_code();
    // With a status other than 200 the body is not parsed and parsed stays true, so the log line
    // points at the status alone: a 502 is logged with BOOL =1.
    const bool parsed = status != kHttpOk || parse_json(body.data(), body.data() + body.size(), reply);
    if (status != kHttpOk || !parsed) {
        work_log()->log(kqwf::log::LV_ERROR,
                        "litework parse result error, http.status=%d, json parse return BOOL =%d", status,
                        parsed ? 1 : 0);
        error = -1; // a failed round trip never reads as success
        return false;
    }
    return true;
}

} // namespace litework
} // namespace ov
