#pragma once

#include "base/filesystem/file.h"
#include "http/download/downloader.h"
#include "http/parser/parser.h"
#include "networking/connection/connection_handler.h"

#include <atomic>
#include <memory>
#include <string>

namespace kqwf {
namespace http {
namespace download {

// One download: the handler of the connections it opens, one after each
// redirect. Lives on the download pool's thread after construction and keeps
// itself alive until its last connection is gone.
class DownloaderImpl : public IConnectionHandler, public std::enable_shared_from_this<DownloaderImpl> {
public:
    enum State { kNew = 0, kSent = 1, kRedirecting = 2, kBody = 3, kChunked = 4, kDone = 5 };

    explicit DownloaderImpl(const DownloadOptions& options);
    ~DownloaderImpl() override;

    // Takes the self reference; then start() runs on the pool.
    void hold_self();
    void start();

    void on_connect(IBaseConnection* connection) override;
    int on_data(int error, unsigned bytes, IBaseConnection* connection,
                SharedPtr<ISharedBuffer> data) override;
    void on_close(IBaseConnection* connection) override;
    void on_destroy(IBaseConnection* connection) override;

private:
    int handle_head(IBaseConnection* connection, const char* data, std::size_t size);
    int handle_ok(IBaseConnection* connection);
    int handle_partial(IBaseConnection* connection);
    int handle_chunked(IBaseConnection* connection, const char* data, std::size_t size);
    int write_and_continue(IBaseConnection* connection);
    int complete_collected(IBaseConnection* connection);
    int redirect();
    int start_over();
    bool head_complete(const char* data, std::size_t size);
    // gzip bodies are collected and decoded at the end; refused: a coding
    // that cannot be decoded.
    bool needs_collecting(bool& refused) const;
    bool write_body(const char* data, std::size_t size);
    // False (and the download failed) past the cap.
    bool within_cap(int64_t size);
    void finish(IBaseConnection* connection);
    bool reset_file();
    void open_file();
    void close_file();
    void fail(int32_t code);
    void notify(int32_t code);

    char m_id[33] = {};
    char m_path[2048] = {};
    DownloadStatus m_status{};
    std::string m_firstUrl;
    std::string m_url;
    std::string m_referer;
    std::string m_formData;
    uint16_t m_maxRedirects;
    uint16_t m_redirects = 0;
    DownloadCallback m_callback;
    bool m_resume;
    bool m_httpsOnly;
    int64_t m_maxSize;
    bool m_finished = false;
    SharedPtr<Parser> m_parser;
    std::string m_headTail;
    bool m_headDone = false;
    IBaseConnection* m_current = nullptr; // the connection of the running attempt
    int m_state = kNew;
    std::atomic<int> m_liveConnections{0};
    std::shared_ptr<DownloaderImpl> m_self;
    filesystem::file m_file;
};

} // namespace download
} // namespace http
} // namespace kqwf
