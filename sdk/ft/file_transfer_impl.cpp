/*
 * Holds what a transfer needs whatever its direction: events, the query exchange, error mapping
 * and digest checks. start() admits one run, either on the calling thread or through an FTTask on
 * a detached one. The run reports each step with set_state(), stores a failure's code with fail()
 * and ends with finish(). stop() works from outside by setting a flag and closing the connection,
 * which the run notices at its next check or broken exchange.
 */
#include "sdk/ft/file_transfer_impl.h"
#include "sdk/ft/ft_shared.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"
#include "base/filesystem/path.h"
#include "base/log/logger.h"
#include "base/md5/file_md5.h"
#include "base/shared/shared_ptr.h"
#include "sdk/core/manager/itask.h"
#include "sdk/core/manager/task_runner.h"
#include "sdk/ft/module_impl.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace ov {
namespace ft {

namespace {

// The MD5 of no bytes.
const char kEmptyDigest[] = "D41D8CD98F00B204E9800998ECF8427E";

// Indexed by TransferState, so the order and number of entries must follow the enum, from none at
// 0 to done at 10.
const char* const kStateNames[] = {"none",
                                   "initializing",
                                   "initialized",
                                   "connecting",
                                   "connected",
                                   "querying",
                                   "queryed",
                                   "transfering",
                                   "completed",
                                   "cancel",
                                   "done and release your resources here."};

// Runs one transfer on a thread of its own, holding a reference on it.
class FTTask : public kqwf::SharedObjectT<ITask> {
public:
    explicit FTTask(FileTransferImpl* transfer) : m_transfer(transfer) {}
    int run() override { return m_transfer->run(); }

private:
    kqwf::SharedPtr<FileTransferImpl> m_transfer;
};

} // namespace

FileTransferImpl::FileTransferImpl(Kind kind, FileTransferEventHandler* handler, ModuleImpl* module)
    : kqwf::HTTPBaseSyncRequester(0), m_kind(kind), m_handler(handler), m_module(module)
{}

FileTransferImpl::~FileTransferImpl()
{
    // A transfer released without a run is still in the table.
    m_module->unregister_transfer(this);
}

void FileTransferImpl::set_user_text(const char* text, unsigned length)
{
    if (!text) {
        m_userText.clear();
    } else {
        // A length other than 0 is taken as given, past any NUL, so text must hold that many
        // bytes.
        m_userText.assign(text, length == 0 ? std::strlen(text) : length);
    }
}

void FileTransferImpl::set_proxy(const char* host, int port, int type, const char* user, const char* password)
{
    m_options.proxy.set(host, port, type, user, password);
}

void FileTransferImpl::set_user(uint32_t uid, const char* token)
{
    m_uid = uid;
    m_token = token ? token : "";
}

void FileTransferImpl::set_local_path(const char* path)
{
    m_localPath = path ? path : "";
    m_fileName = kqwf::filesystem::path(m_localPath).filename().string();
}

const char* FileTransferImpl::url()
{
    if (m_url.empty()) {
        m_url = std::string("http://") + m_options.server.host + ":" + std::to_string(m_options.server.port) +
                "/transid/" + m_transid;
    }
    return m_url.c_str();
}

double FileTransferImpl::progress()
{
    // A size that is 0 or not yet known gives 0.0 instead of a division by zero.
    return m_fileSize == 0 ? 0.0 : static_cast<double>(m_transferred) / static_cast<double>(m_fileSize);
}

double FileTransferImpl::speed()
{
    if (m_runBytes == 0 || m_fileSize == 0) {
        return 0.0;
    }
    // The added second keeps the divisor above zero within the first second: 3000 bytes after 2
    // seconds give 1000 per second.
    return static_cast<double>(m_runBytes) / (static_cast<double>(now_seconds() - m_startTime) + 1.0);
}

const char* FileTransferImpl::state_name()
{
    return state_name_of(m_state);
}

const char* FileTransferImpl::state_name_of(int state)
{
    return state >= kStateNone && state <= kStateDone ? kStateNames[state] : "undefined status";
}

int FileTransferImpl::status_to_error(int status)
{
    if (status >= 0) {
        return 0;
    }
    // A status so low that its code leaves the int range is no status the server defines.
    const int64_t code = 10100 - int64_t(status);
    return code <= INT_MAX ? int(code) : OV_ERR_FT_PROTOCOL;
}

// Reads year, month and day as local midnight and ignores text after the day. 0 stands for no
// usable date.
int64_t FileTransferImpl::expiry_time(const std::string& expire_date)
{
    long long year = 0;
    long long month = 0;
    long long day = 0;
    if (std::sscanf(expire_date.c_str(), "%lld-%lld-%lld", &year, &month, &day) != 3) {
        return 0;
    }
    // The calendar fields are ints counted from 1900 and from 0; a date beyond them is no date.
    const auto fits = [](long long value, long long base) {
        // The base is a long long, so the limits themselves cannot overflow: the last year that
        // fits is 2147485547, INT_MAX + 1900.
        return value >= INT_MIN + base && value <= INT_MAX + base;
    };
    if (!fits(year, 1900) || !fits(month, 1) || !fits(day, 0)) {
        return 0;
    }
    std::tm local{};
    local.tm_year = int(year - 1900);
    local.tm_mon = int(month - 1);
    local.tm_mday = int(day);
    // -1 lets mktime work out whether daylight saving time applies on that day.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    return seconds == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}

int FileTransferImpl::start(bool async)
{
    ft_log()->log(kqwf::log::LV_INFO, "start >> async=%d", async ? 1 : 0);
    // The atomic exchange lets just one of several simultaneous callers through.
    if (m_started.exchange(true)) {
        return -1; // a transfer runs once; a new one resumes
    }
    if (!async) {
        return run();
    }
    // The task's reference keeps the transfer alive during the run, even if the caller releases
    // its own at once. This pointer holds the task until the runner has taken over.
    kqwf::SharedPtr<ITask> task(new FTTask(this));
    run_task_detached(task.get());
    return 0;
}

void FileTransferImpl::stop()
{
    // The flag is set before the connection closes, so that chunk_failure() reports the broken
    // read as a stop and not as a network error.
    m_stopped.store(true);
    close();
}

void FileTransferImpl::set_state(int state)
{
    // Stored before the callback, so the handler reads the new state. The handler runs on this
    // thread and holds up the transfer until it returns.
    m_state = state;
    if (!m_handler) {
        return;
    }
    if (m_error.value() != 0) {
        ft_log()->log(kqwf::log::LV_ERROR, "ft have error,error=%d, remote server=%s : %d", m_error.value(),
                      m_options.server.host, m_options.server.port);
    }
    m_handler->on_transfer_event(this);
}

int FileTransferImpl::fail(int code)
{
    // Set before the cancel event, because the handler reads the code from the transfer during
    // that call.
    m_error = static_cast<ov_error_code_detail>(code);
    set_state(kStateCancel);
    return -1;
}

bool FileTransferImpl::open_exchange()
{
    m_startTime = now_seconds();
    set_state(kStateConnecting);
    // Here 0 means failure, unlike in the transfer steps.
    if (connect(m_options) == 0) {
        ft_log()->log(kqwf::log::LV_ERROR, "connect %s:%d failed", m_options.server.host,
                      m_options.server.port);
        fail(exchange_error());
        return false;
    }
    set_state(kStateConnected);
    set_state(kStateQuerying);
    return true;
}

bool FileTransferImpl::query(const char* target, const Json::Value& request, Json::Value& reply)
{
    kqwf::log::ILogAppender* log = ft_log();
    if (!post_json(target, request, 1)) {
        // Skips the leading "/" for the log, so target must begin with one.
        log->log(kqwf::log::LV_ERROR, "write json (%s) to %s:%d failed", target + 1, m_options.server.host,
                 m_options.server.port);
        return false;
    }
    if (!read_json(reply) || http_status_error() != 0) {
        log->log(kqwf::log::LV_ERROR, "read json (query_result) from %s:%d failed, http status %d",
                 m_options.server.host, m_options.server.port, last_status());
        return false;
    }
    return true;
}

// Prefers the HTTP refusal, then the connection's error. The fallback keeps fail() from getting 0,
// which would cancel without an error.
int FileTransferImpl::exchange_error()
{
    if (const int refused = http_status_error()) {
        return refused;
    }
    const int code = last_error();
    return code != 0 ? code : OV_ERR_FT_PROTOCOL;
}

int FileTransferImpl::http_status_error() const
{
    const int status = last_status();
    if (status == 0 || (status >= 200 && status < 300)) {
        return 0; // no reply read, or a success
    }
    // 503 becomes the server's internal error; 404 and an unfollowed 302 become protocol errors.
    return status >= 500 ? OV_ERR_FT_SERVER_INTERNAL : OV_ERR_FT_PROTOCOL;
}

bool FileTransferImpl::file_has_digest(const std::string& path, uint64_t size, const std::string& digest)
{
    const kqwf::filesystem::path file(path);
    // Comparing sizes first spares reading a file that cannot match.
    if (!kqwf::filesystem::is_regular_file(file) || kqwf::filesystem::file_size(file, true) != size) {
        return false;
    }
    if (size == 0) {
        return digest.empty() || strcasecmp(digest.c_str(), kEmptyDigest) == 0;
    }
    // Room for 32 hexadecimal digits and the NUL; letter case does not matter in the comparison.
    char computed[33] = {};
    return kqwf::file_md5(path.c_str(), computed, sizeof computed) && digest.size() == 32 &&
           strcasecmp(computed, digest.c_str()) == 0;
}

int FileTransferImpl::chunk_failure()
{
    return fail(stopped() ? OV_ERR_FT_STOPPED : OV_ERR_NET_BROKEN);
}

int FileTransferImpl::finish(int result)
{
    m_endTime = now_seconds();
    // The done event goes out while the transfer is still registered with the module. The file may
    // still be open after a failed run, so it is closed here.
    set_state(kStateDone);
    m_module->unregister_transfer(this);
    m_file.close();
    return result;
}

} // namespace ft
} // namespace ov
