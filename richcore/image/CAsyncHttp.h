#pragma once

#include <cstdio>
#include <memory>
#include <string>

// A small blocking HTTP GET client. Each connection is a libcurl easy handle
// for one host ("host" or "host:port"), which keeps its connection open
// between requests. Connecting and each stretch without progress give up
// after kTimeoutMs.
class CAsyncHttp {
public:
    static constexpr long kTimeoutMs = 3000;

    CAsyncHttp();
    virtual ~CAsyncHttp();
    CAsyncHttp(const CAsyncHttp&) = delete;
    CAsyncHttp& operator=(const CAsyncHttp&) = delete;

    // A new connection to the host becomes the current one.
    bool connect(const std::string& host);
    // Sets up a GET of the object path (query included) on the current connection.
    bool sendRequest(const std::string& objectPath);
    // Runs the request and copies the body into the file. True only for a 2xx
    // answer whose body arrived whole.
    bool readToFile(std::FILE* file);
    // 0 after the last step succeeded, 2 while it runs or after it failed.
    int status() const;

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
    Handle m_owned;
    void* m_current = nullptr;
    std::string m_host;
    int m_status = 2;
};
