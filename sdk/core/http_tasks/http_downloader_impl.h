#pragma once

#include "base/shared/shared_object.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "networking/server_options/server_options.h"
#include "sdk/core/errors/ov_error_code.h"
#include "sdk/core/http_tasks/http_downloader.h"
#include "sdk/core/manager/itask.h"

#include <string>

namespace kqwf {
namespace http {
class Url;
}
} // namespace kqwf

class HTTPDownloaderImpl : public HTTPDownloader,
                           public kqwf::HTTPBaseSyncRequester,
                           public kqwf::SharedObjectT<ov::ITask, kqwf::std_deleter<ov::ITask>> {
public:
    explicit HTTPDownloaderImpl(HTTPTaskEventHandler* handler);

    const char* url() override { return m_url.c_str(); }
    const char* local_path() override { return m_localPath.c_str(); }
    int start(const char* url, const char* path, int async) override;
    void set_proxy(const char* host, int port, int type, const char* user, const char* password) override;
    int run() override;

private:
    int fail(int code, const char* message);
    // Writes the body under a fresh name beside the target, then moves it over
    // the target in one step: a failure leaves the old file as it was.
    bool store(const char* body, std::size_t size);

    kqwf::ServerOptions m_options;
    ov_error_code m_error;
    std::string m_url;
    std::string m_localPath;
    HTTPTaskEventHandler* m_handler;
};

// "/" and "\" become "/", runs of them one; two leading ones stay two.
std::string normalise_download_path(const std::string& path);
