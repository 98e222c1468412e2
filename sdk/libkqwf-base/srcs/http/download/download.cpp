/*
 * Hands downloads to the shared download pool, where they make progress once run_context_pool()
 * has given it a thread.
 */
#include "http/download/downloader.h"

#include "http/download/downloader_impl.h"
#include "networking/context_pool/shared_pools.h"

#include <asio/post.hpp>

namespace kqwf {
namespace http {
namespace download {

void start_download(const DownloadOptions& options)
{
    auto downloader = std::make_shared<DownloaderImpl>(options);
    // Needs the shared_ptr made above, because hold_self() calls shared_from_this().
    downloader->hold_self();
    asio::post(download_pool().get_one_context(), [downloader] { downloader->start(); });
}

void run_context_pool()
{
    download_pool().run();
}

void stop_context_pool()
{
    download_pool().stop();
    download_pool().join();
}

} // namespace download
} // namespace http
} // namespace kqwf
