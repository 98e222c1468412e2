#pragma once

#include "core/base/CoreExport.h"

#include <mutex>
#include <string>

// The core's process-wide HTTP settings: the SOCKS5 proxy and the TLS checks.
// Written by the client facade while requests may run; every access is locked
// and readers take a copy.
struct CurlProxySettings {
    bool enabled = false;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

struct CurlTlsSettings {
    bool verify = true; // chain and host name checked against the system CAs
    std::string caFile; // further trusted CAs (PEM); empty for none
};

// Exported: a program that links parts of the core beside the library holds
// a second copy of the code, and both copies must reach one instance.
class ORVANCORE_API CurlHttpSettings {
public:
    static CurlHttpSettings& Instance();

    void EnableProxy(bool enable);
    void SetProxy(const std::string& host, int port, const std::string& user, const std::string& password);
    CurlProxySettings Proxy() const;

    void SetVerifyTls(bool verify);
    void SetCaFile(const std::string& path);
    CurlTlsSettings Tls() const;

private:
    mutable std::mutex m_mutex;
    CurlProxySettings m_proxy;
    CurlTlsSettings m_tls;
};
