#pragma once

#include <cstdio>
#include <memory>
#include <string>

// A small blocking HTTP GET client for pictures named by pasted HTML, whose
// authors choose the addresses. Each connection is a libcurl easy handle for
// one host (port 80, given or not), which keeps its connection open between
// requests. Connecting and each stretch without progress give up after
// kTimeoutMs, a whole request after kTotalTimeoutMs; a body over kMaxBytes is
// cut off; redirects are followed only on the same host and port.
class CAsyncHttp {
public:
    static constexpr long kTimeoutMs = 3000;
    static constexpr long kTotalTimeoutMs = 10000;
    static constexpr long long kMaxBytes = 20LL << 20;
    static constexpr int kMaxRedirects = 5;

    CAsyncHttp();
    virtual ~CAsyncHttp();
    CAsyncHttp(const CAsyncHttp&) = delete;
    CAsyncHttp& operator=(const CAsyncHttp&) = delete;

    // A new connection to the host becomes the current one; false for a host
    // with another port than 80 or with user information.
    bool connect(const std::string& host);
    // Sets up a GET of the object path (query included) on the current connection.
    bool sendRequest(const std::string& objectPath);
    // Runs the request and copies the body into the file. True only for a 2xx
    // answer whose body arrived whole within the limits.
    bool readToFile(std::FILE* file);
    // 0 after the last step succeeded, 2 while it runs or after it failed.
    int status() const;

    // The host without a port of ":80"; empty when the host is not allowed.
    static std::string allowedHost(const std::string& host);

protected:
    struct HandleDeleter {
        void operator()(void* handle) const;
    };
    using Handle = std::unique_ptr<void, HandleDeleter>;

    // Hands over the connection made by connect; it stays the current one.
    Handle takeConnection();
    // A kept connection to the host becomes the current one.
    void useConnection(void* handle, const std::string& host);

private:
    // The redirect target when it is on the current host; empty otherwise.
    std::string sameHostTarget(const char* location) const;

    Handle m_owned;
    void* m_current = nullptr;
    std::string m_host;
    int m_status = 2;
};
