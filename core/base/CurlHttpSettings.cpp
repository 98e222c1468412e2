/*
 * Keeps the proxy and TLS values behind one mutex, so a transfer copies a whole struct and then
 * works without the lock. EnableProxy and SetProxy lock separately: a reader between the two calls
 * can see the new switch with the old address.
 */
#include "core/base/CurlHttpSettings.h"

CurlHttpSettings& CurlHttpSettings::Instance()
{
    // Allocated and never deleted, so threads still running at exit can lock the mutex.
    static CurlHttpSettings* settings = new CurlHttpSettings;
    return *settings;
}

void CurlHttpSettings::EnableProxy(bool enable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxy.enabled = enable;
}

void CurlHttpSettings::SetProxy(const std::string& host, int port, const std::string& user,
                                const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_proxy.host = host;
    m_proxy.port = port;
    m_proxy.user = user;
    m_proxy.password = password;
}

CurlProxySettings CurlHttpSettings::Proxy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_proxy;
}

void CurlHttpSettings::SetVerifyTls(bool verify)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tls.verify = verify;
}

void CurlHttpSettings::SetCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tls.caFile = path;
}

CurlTlsSettings CurlHttpSettings::Tls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tls;
}
