/*
 * Installs an app package in two stages and reports each as an event. start() looks up the stored
 * app row and begins the download; the downloader's notifications arrive in on_download, and the
 * last one either reports failure or posts the request to the shared pool. There run() checks the
 * digest, unpacks into a staging folder and swaps it with the source folder. A reference taken in
 * start() keeps the request alive between these threads, and both success and failure end with a
 * code 0 "done" event.
 */
#include "sdk/liteapp/build_request.h"

#include "base/filesystem/operations.h"
#include "http/download/downloader.h"
#include "sdk/core/manager/task_runner.h"
#include "sdk/liteapp/app_manager.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/liteapp_log.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/package_digest.h"
#include "sdk/liteapp/package_unpacker.h"
#include "sdk/liteapp/platform_manager.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace ov {
namespace liteapp {
namespace {

namespace dl = kqwf::http::download;

const char kAction[] = "install_app";
// The download fills the first 80 percent of the progress; run() reports 100 after unpacking.
const double kDownloadShare = 80.0;
const uint16_t kMaxRedirects = 1;

// Packages come over https, over plain http only when the settings allow it.
bool package_address(const std::string& url, bool allow_http)
{
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "https://" || (allow_http && head.rfind("http://", 0) == 0);
}

} // namespace

BuildRequest::BuildRequest(std::string appid) : m_appid(std::move(appid)) {}

std::string BuildRequest::package_name(const std::string& appid, int version)
{
    return appid + "_v" + std::to_string(version) + ".la";
}

// A negative percent, the default, leaves the "percent" member out.
Json::Value BuildRequest::payload(int percent) const
{
    Json::Value data(Json::objectValue);
    data["appid"] = m_appid;
    if (percent >= 0) {
        data["percent"] = percent;
    }
    return data;
}

void BuildRequest::fail(int code)
{
    EventNotifier::instance().notify(kAction, code, "unknown error", payload());
    EventNotifier::instance().notify(kAction, 0, "done", payload());
}

void BuildRequest::start()
{
    AppRow row;
    store::read_app(m_appid, row);
    const PackageLimits limits = LiteAppSettings::instance().package_limits();
    // The id is checked before it becomes part of a file name. A refusal here happens before the
    // download's reference is taken, so there is nothing to release.
    if (!is_safe_app_id(m_appid) || !package_address(row.resource, limits.allow_http)) {
        executor_log()->log(kqwf::log::LV_ERROR, "build app %s: no package address (%s)", m_appid.c_str(),
                            row.resource.c_str());
        fail(-2);
        return;
    }
    // Digest and address come from the same row, so a sync during the download cannot pair this
    // package with a newer digest.
    m_sha256 = row.sha256;
    const std::string path =
        PlatformManager::instance()->store_folder() + "/" + package_name(m_appid, row.version);
    executor_log()->log(kqwf::log::LV_INFO, "build app %s path is %s", m_appid.c_str(), path.c_str());
    dl::DownloadOptions options{};
    options.callback = &BuildRequest::on_download;
    options.url = row.resource.c_str();
    options.referer = row.resource.c_str();
    options.path = path.c_str();
    options.resume = false;
    options.max_redirects = kMaxRedirects;
    options.https_only = !limits.allow_http;
    options.max_size = limits.max_download;
    options.user_data = this;
    // Must precede the start, because notifications may arrive on another thread before
    // start_download returns.
    add_ref(); // the download's reference, released with its last notification
    dl::start_download(options);
}

void BuildRequest::on_download(dl::DownloadStatus* status)
{
    auto* request = static_cast<BuildRequest*>(status->user_data);
    request->progress(status);
    // Comes after progress(), since dropping this reference may destroy the request.
    if (status->status == dl::DL_RELEASED) {
        request->release();
    }
}

void BuildRequest::progress(dl::DownloadStatus* status)
{
    switch (status->status) {
    case dl::DL_COMPLETE:
    case dl::DL_PROGRESS:
    case dl::DL_CONNECTING: {
        // With an unknown total there is no share to compute, and the division below would be by
        // zero.
        if (status->total == 0) {
            return;
        }
        // 50 of 200 bytes give 0.25 * 80 = 20. Results up to 5 are not reported: 5 of 100 bytes
        // give 4 and stay silent.
        const int percent = static_cast<int>(static_cast<double>(status->received) /
                                             static_cast<double>(status->total) * kDownloadShare);
        if (percent > 5) {
            EventNotifier::instance().notify(kAction, 1, "downloading", payload(percent));
        }
        return;
    }
    // Success is decided here and not at DL_COMPLETE, which counts as mere progress above, so the
    // package is handed on once, with the last notification.
    case dl::DL_RELEASED:
        if (status->completed) {
            EventNotifier::instance().notify(kAction, 2, "download completed", payload(80));
            m_packagePath = status->path ? status->path : "";
            post_task_to_shared_pool(this);
        } else {
            fail(-2);
        }
        return;
    default:
        return;
    }
}

int BuildRequest::run()
{
    AppManager* app = PlatformManager::instance()->app_manager(m_appid);
    if (!app) {
        fail(-1);
        return 0;
    }
    // The package unpacks beside the source folder and takes its place only
    // whole: a failed one leaves the installed app as it was.
    std::lock_guard<std::mutex> installing(app->install_lock());
    // Runs with the install lock held and before any folder is touched, so a refused package
    // leaves the app unchanged.
    if (!m_sha256.empty() && !sha256_matches(m_packagePath, m_sha256)) {
        executor_log()->log(kqwf::log::LV_ERROR, "package %s does not match the digest of app %s, refused",
                            m_packagePath.c_str(), m_appid.c_str());
        fail(-1);
        return 0;
    }
    const std::string source = app->source_dir();
    // Lies in the same parent folder as the source, which lets replace_source move it by a rename.
    // The name is fixed per app; the install lock keeps two installations from sharing it.
    const std::string staging = source + ".unpacking";
    // Files left by an interrupted attempt would otherwise mix with those of this package.
    kqwf::filesystem::remove_all(staging);
    executor_log()->log(kqwf::log::LV_INFO, "app path is %s , zip path is %s", source.c_str(),
                        m_packagePath.c_str());
    const bool unpacked =
        kqwf::filesystem::create_directory(staging) &&
        PackageUnpacker(m_packagePath, staging, LiteAppSettings::instance().package_limits()).unpack();
    // The swap is tried only after a complete unpacking. On either failure the staging folder is
    // removed.
    if (!unpacked || !app->replace_source(staging)) {
        kqwf::filesystem::remove_all(staging);
        fail(-1);
        return 0;
    }
    // Refreshes the record before the events go out, so a host that asks for app_info on "build
    // completed" finds the new description.
    app->load_package();
    EventNotifier::instance().notify(kAction, 3, "build completed", payload(100));
    EventNotifier::instance().notify(kAction, 0, "done", payload(100));
    return 0;
}

} // namespace liteapp
} // namespace ov
