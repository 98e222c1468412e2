/*
 * Sends actions to the lite-app server as JSON and turns the answer into a RequestResult. init()
 * stores the connection settings as one block under the lock, and request() copies them out, so no
 * lock is held during network traffic. Each request opens its own connection, posts the envelope
 * and reads one reply. Failures come back as a nonzero status or error code with a message, not as
 * exceptions thrown here.
 */
#include "sdk/liteapp/request_executor.h"

#include "base/json/json_limits.h"
#include "base/random/random_id.h"
#include "http/parser/parser.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "http/sync_requester/secret_mask.h"
#include "sdk/core/errors/ov_error_code.h"
#include "sdk/core/json/json_read.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/build_request.h"
#include "sdk/liteapp/liteapp_log.h"

#include <json/writer.h>

namespace ov {
namespace liteapp {
namespace {

const int kTlsClient = 5;
const int kKeepAlive = 30;
const int kHttpOk = 200;

// For transport errors: the requester's code is kept and its text looked up; data stays null.
RequestResult failure(int code)
{
    RequestResult result;
    result.code = code;
    result.message = ov_err2str(code);
    return result;
}

} // namespace

RequestExecutor* RequestExecutor::instance()
{
    // Never deleted, so it can still be used while other static objects are being destroyed.
    static RequestExecutor* executor = new RequestExecutor();
    return executor;
}

void RequestExecutor::init(const std::string& host, int port, int uid, const std::string& token, bool tls)
{
    Settings fresh;
    fresh.host = host;
    fresh.port = port;
    fresh.uid = uid;
    fresh.token = token;
    fresh.tls = tls;
    // Unusable values are stored too, so a later init() with an empty token makes the executor
    // invalid again.
    fresh.valid = !host.empty() && port != 0 && uid != 0 && !token.empty();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Replaced as a whole, so a reader sees either the old settings or the new ones, not a new
        // host with an old token.
        m_settings = fresh;
    }
    // Logs only whether each value is present, as 0 or 1, which keeps the token out of the log.
    kqwf::log::get_logger("liteapp-request-executor")
        ->log(kqwf::log::LV_INFO, "init is valid host[%d] port[%d] uid[%d] token[%d]", host.empty() ? 0 : 1,
              port != 0 ? 1 : 0, uid != 0 ? 1 : 0, token.empty() ? 0 : 1);
}

bool RequestExecutor::is_valid() const
{
    return settings().valid;
}

RequestExecutor::Settings RequestExecutor::settings() const
{
    // Returns a copy, so callers work on it after the lock is released.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_settings;
}

Json::Value RequestExecutor::envelope(const std::string& action, const Json::Value& rawdata) const
{
    const Settings current = settings();
    Json::Value root(Json::objectValue);
    root["action"] = action;
    root["passport"]["uid"] = current.uid;
    root["passport"]["token"] = current.token;
    root["rawdata"] = rawdata;
    root["reqid"] = kqwf::random_hex_id();
    return root;
}

void RequestExecutor::build_app(BuildRequest* request) const
{
    request->start();
}

RequestResult RequestExecutor::request(const std::string& action, const Json::Value& rawdata) const
{
    const Settings current = settings();
    // Before a valid init() nothing is sent; the caller gets 16001.
    if (!current.valid) {
        RequestResult result;
        result.code = kNotInitialised;
        result.message = "lite-app server params init error";
        return result;
    }
    kqwf::HTTPBaseSyncRequester http(current.tls ? kTlsClient : 0);
    const Json::Value root = envelope(action, rawdata);
    // Only the logged text is masked; the post below sends root as it is, with the real token.
    const std::string styled = Json::StyledWriter().write(kqwf::http::mask_secrets(root));
    const char* host = current.host.c_str();
    requests_log()->log(kqwf::log::LV_INFO, "connect %s:%d ,json %s", host, current.port, styled.c_str());
    if (!http.connect(host, current.port)) {
        const int error = http.last_error();
        requests_log()->log(kqwf::log::LV_ERROR, "do request connect(%s:%d) faild, code %d , ", host, current.port,
                   error);
        return failure(error);
    }
    if (!http.post_json("/", root, kKeepAlive)) {
        const int error = http.last_error();
        requests_log()->log(kqwf::log::LV_ERROR, "write json (%s:%d) faild, code %d , ", host, current.port, error);
        return failure(error);
    }
    // The response is a raw pointer obtained from the parser, so this reference stays in scope
    // until the body has been parsed.
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    if (!http.read_response(parser)) {
        const int error = http.last_error();
        requests_log()->log(kqwf::log::LV_ERROR, "read json (%s:%d) faild, code %d , ", host, current.port, error);
        return failure(error);
    }
    const auto* response = static_cast<const kqwf::http::ParseResponseResult*>(parser->result());
    const int status = response->status_code();
    Json::Value reply;
    // The HTTP status becomes the code here. A 200 whose body is not JSON therefore gives code
    // 200, which callers testing for a nonzero code still take as a failure.
    if (status != kHttpOk ||
        !kqwf::parse_json(response->body(), response->body() + response->body_size(), reply)) {
        RequestResult result;
        result.code = status;
        result.message = "unknown error";
        return result;
    }
    RequestResult result;
    const Json::Value* code = json_member(reply, "result.code");
    // A reply without a numeric code counts as success, and one without a message gets the text
    // "0".
    result.code = code && code->isNumeric() ? lenient_int32(*code) : 0;
    const Json::Value* message = json_member(reply, "result.msg");
    result.message = message ? lenient_text(*message) : "0";
    const Json::Value* data = json_member(reply, "rawdata");
    if (data) {
        result.data = *data;
    }
    return result;
}

} // namespace liteapp
} // namespace ov
