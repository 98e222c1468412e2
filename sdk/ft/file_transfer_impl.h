#pragma once

#include "base/filesystem/file.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "networking/server_options/server_options.h"
#include "sdk/core/errors/ov_error_code.h"
#include "sdk/ft/file_transfer.h"

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace ov {
namespace ft {

class ModuleImpl;

// What the two kinds of transfer share: settings, figures, states and events,
// the asynchronous start and the exchange with the file server over one
// kept-alive plain HTTP connection. The kinds implement run.
class FileTransferImpl : public kqwf::SharedObjectT<FileTransfer>, protected kqwf::HTTPBaseSyncRequester {
public:
    enum Kind { kUpload = 0, kDownload = 1 };
    // One piece of data per request.
    static constexpr uint32_t kChunkSize = 8192;

    FileTransferImpl(Kind kind, FileTransferEventHandler* handler, ModuleImpl* module);
    ~FileTransferImpl() override;

    int user_value() override { return m_userValue; }
    int set_user_value(int value) override { return m_userValue = value; }
    int set_user_value2(int value) override { return m_userValue2 = value; }
    int user_value2() override { return m_userValue2; }
    const char* user_text() override { return m_userText.c_str(); }
    void set_user_text(const char* text, unsigned length) override;
    void set_server(const char* host, int port) override { m_options.server.set(host, port); }
    // The longest reply body of the file server, as received and as inflated.
    using kqwf::HTTPBaseSyncRequester::set_max_body;
    void set_proxy(const char* host, int port, int type, const char* user, const char* password) override;
    const char* server_host() override { return m_options.server.host; }
    int server_port() override { return m_options.server.port; }
    void set_user(uint32_t uid, const char* token) override;
    uint32_t uid() override { return m_uid; }
    const char* token() override { return m_token.c_str(); }
    const char* limit_type() override { return m_limitType.c_str(); }
    void set_limit_type(const char* type) override { m_limitType = type ? type : ""; }
    int resource_port() override { return m_resourcePort; }
    const char* resource_host() override { return m_resourceHost.c_str(); }
    const char* expire_date() override { return m_expireDate.c_str(); }
    const char* local_path() override { return m_localPath.c_str(); }
    void set_local_path(const char* path) override;
    const char* filename() override { return m_fileName.c_str(); }
    uint64_t filesize() override { return m_fileSize; }
    const char* hashvalue() override { return m_hashValue.c_str(); }
    void set_hashvalue(const char* hash) override { m_hashValue = hash ? hash : ""; }
    void set_transid(const char* transid) override { m_transid = transid ? transid : ""; }
    const char* transid() override { return m_transid.c_str(); }
    const char* url() override;
    int64_t start_time() override { return m_startTime; }
    uint64_t transferred() override { return m_transferred; }
    uint64_t run_bytes() override { return m_runBytes; }
    uint64_t remaining() override { return m_fileSize > m_transferred ? m_fileSize - m_transferred : 0; }
    double progress() override;
    int percent() override { return static_cast<int>(progress() * 100); }
    double speed() override;
    int error_code() override { return m_error.value(); }
    const char* error_message() override { return m_error.errmsg(); }
    bool is_upload() override { return m_kind == kUpload; }
    bool is_download() override { return m_kind == kDownload; }
    int state() override { return m_state; }
    const char* state_name() override;
    bool is_initialized() override { return m_state == kStateInitialized; }
    bool is_connecting() override { return m_state == kStateConnecting; }
    bool is_connected() override { return m_state == kStateConnected; }
    bool is_queryed() override { return m_state == kStateQueryed; }
    bool is_transfering() override { return m_state == kStateTransfering; }
    bool is_cancel() override { return m_state == kStateCancel; }
    bool is_completed() override { return m_state == kStateCompleted; }
    bool is_done() override { return m_state == kStateDone; }
    int start(bool async) override;
    void stop() override;
    void set_replace_target(bool replace) override { m_replaceTarget = replace; }

    // The whole run on the calling thread: 0 without error, else -1.
    virtual int run() = 0;

    static const char* state_name_of(int state);
    // 0 for a status of 0 or more; 10100 - status for a negative one.
    static int status_to_error(int status);
    // Seconds since 1970 of local midnight of the "year-month-day ..." text; 0 when it has no date.
    static int64_t expiry_time(const std::string& expire_date);

protected:
    void set_state(int state);
    // Stores the error and reports state 9; returns -1 for the run's result.
    int fail(int code);
    // Starts the clock and connects to the server (through the proxy when one
    // is set): states 3, then 4 and 5; false once the run has failed.
    bool open_exchange();
    // A JSON request and its JSON reply on the connection.
    bool query(const char* target, const Json::Value& request, Json::Value& reply);
    // The failure of connecting or of a query: the connection's error, or a
    // protocol error when the connection stands (a reply that is no JSON).
    int exchange_error();
    // The failure of a chunk exchange: OV_ERR_FT_STOPPED once stopped, else a lost connection.
    int chunk_failure();
    // 0 when the last reply's HTTP status is a success; else the error it means.
    int http_status_error() const;
    // Whether the file holds size bytes whose MD5 is digest (any case); an
    // empty file may also go with an empty digest.
    static bool file_has_digest(const std::string& path, uint64_t size, const std::string& digest);
    // Ends every run: end time, event 10, out of the module's table, file closed.
    int finish(int result);
    bool stopped() const { return m_stopped.load(); }

    uint32_t m_uid = 0;
    std::string m_token;
    kqwf::ServerOptions m_options;
    int m_userValue = 0;
    int m_userValue2 = 0;
    std::string m_userText;
    std::string m_limitType;
    std::string m_localPath;
    std::string m_fileName;
    uint64_t m_fileSize = 0;
    std::string m_hashValue;
    std::string m_transid;
    Kind m_kind;
    std::atomic<int> m_state{0};
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    uint64_t m_runBytes = 0;
    uint64_t m_transferred = 0;
    int m_resourcePort = 0;
    std::string m_resourceHost;
    std::string m_expireDate;
    std::string m_url;
    FileTransferEventHandler* m_handler;
    ModuleImpl* m_module;
    ov_error_code m_error;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_started{false};
    bool m_replaceTarget = false;
    kqwf::filesystem::file m_file;
};

} // namespace ft
} // namespace ov
