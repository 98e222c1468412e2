#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// A loopback picture server whose pictures misbehave, by the last part of
// the requested path (a proxy's absolute target works the same, so it can
// stand for any host on port 80 as the "http_proxy" of libcurl):
//   picture.png   200 with the picture set (a small PNG unless set)
//   trickle.png   200 announcing 1 MB, then one byte a second
//   huge.png      200 announcing 1 GB, then zeros as fast as they are taken
//   redirect.png  302 to the location set
//   anything else 404
// Each connection takes one request and closes after the answer.
class FakePictureServer {
public:
    FakePictureServer();
    ~FakePictureServer();

    int port() const;
    // "http://127.0.0.1:<port>/<name>".
    std::string url(const std::string& name) const;
    void setPicture(const std::string& bytes);
    void setRedirect(const std::string& location);

    // The request targets received so far, in order.
    std::vector<std::string> targets() const;
    // Connections accepted so far.
    int connections() const;
    // Bytes of bodies sent so far.
    long long bytesSent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A PNG of one colour and that size, made in code; a large one stays small
// (a 20000 x 20000 picture takes about 1.2 MB).
std::string plainPng(int width, int height);

} // namespace ovtest
