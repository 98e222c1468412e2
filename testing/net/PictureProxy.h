#pragma once

#include <memory>
#include <string>

namespace ovtest {

// Pictures named by pasted HTML come from port 80 of any host. A loopback
// server stands for such a host as the HTTP proxy that libcurl takes from the
// environment ("http_proxy"), as a user's proxy would: for the life of the
// object the variable names the port, and the "no_proxy" variables are
// cleared; all are restored afterwards.
class PictureProxy {
public:
    explicit PictureProxy(int port);
    ~PictureProxy();
    PictureProxy(const PictureProxy&) = delete;
    PictureProxy& operator=(const PictureProxy&) = delete;

    // The host the pictures are asked from, and "http://<host><target>".
    static const char kHost[];
    static std::string url(const std::string& target);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
