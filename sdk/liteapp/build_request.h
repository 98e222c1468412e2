#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/manager/itask.h"

#include <json/value.h>

#include <string>

namespace kqwf {
namespace http {
namespace download {
struct DownloadStatus;
}
} // namespace http
} // namespace kqwf

namespace ov {
namespace liteapp {

// One installation attempt of an app: the package download reports progress,
// then run unpacks the package into the app's source folder. Every step is an
// "install_app" event.
class BuildRequest : public kqwf::SharedObjectT<ITask> {
public:
    explicit BuildRequest(std::string appid);

    const std::string& appid() const { return m_appid; }
    // Starts the download of the app's package into the store folder.
    void start();
    // Unpacks the downloaded package; 0 in every case.
    int run() override;

    // The downloader's notifications; user_data is the request, which holds
    // one reference for the download until its last notification.
    static void on_download(kqwf::http::download::DownloadStatus* status);

    // "<appid>_v<version>.la", whole.
    static std::string package_name(const std::string& appid, int version);

private:
    Json::Value payload(int percent = -1) const;
    // Events -2 (download) or -1 (unpacking), then 0.
    void fail(int code);
    void progress(kqwf::http::download::DownloadStatus* status);

    std::string m_appid;
    std::string m_packagePath;
    std::string m_sha256; // the app record's package digest when the download started
};

} // namespace liteapp
} // namespace ov
