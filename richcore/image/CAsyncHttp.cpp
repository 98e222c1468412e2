#include "richcore/image/CAsyncHttp.h"

#include <curl/curl.h>

#include <chrono>

namespace {

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

// Gives up when no byte came for the time-out; libcurl asks at least once a second.
struct Progress {
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    curl_off_t received = 0;
};

int checkProgress(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    if (!data)
        return 0;
    Progress& progress = *static_cast<Progress*>(data);
    const auto now = std::chrono::steady_clock::now();
    if (received != progress.received) {
        progress.received = received;
        progress.last = now;
        return 0;
    }
    return now - progress.last > std::chrono::milliseconds(CAsyncHttp::kTimeoutMs) ? 1 : 0;
}

bool globalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// Options that stay with a connection.
void setCommonOptions(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, CAsyncHttp::kTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkProgress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
}

} // namespace

void CAsyncHttp::HandleDeleter::operator()(void* handle) const
{
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

CAsyncHttp::CAsyncHttp() = default;

CAsyncHttp::~CAsyncHttp() = default;

bool CAsyncHttp::connect(const std::string& host)
{
    m_status = 2;
    if (host.empty() || !globalInit())
        return false;
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    setCommonOptions(curl);
    m_owned.reset(curl);
    m_current = curl;
    m_host = host;
    m_status = 0;
    return true;
}

bool CAsyncHttp::sendRequest(const std::string& objectPath)
{
    m_status = 2;
    if (!m_current)
        return false;
    const std::string url = "http://" + m_host + objectPath;
    if (curl_easy_setopt(static_cast<CURL*>(m_current), CURLOPT_URL, url.c_str()) != CURLE_OK)
        return false;
    m_status = 0;
    return true;
}

bool CAsyncHttp::readToFile(std::FILE* file)
{
    m_status = 2;
    CURL* curl = static_cast<CURL*>(m_current);
    if (!curl || !file)
        return false;
    Progress progress;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    long httpStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
    if (code != CURLE_OK || httpStatus < 200 || httpStatus > 299)
        return false;
    m_status = 0;
    return true;
}

int CAsyncHttp::status() const
{
    return m_status;
}

CAsyncHttp::Handle CAsyncHttp::takeConnection()
{
    return std::move(m_owned);
}

void CAsyncHttp::useConnection(void* handle, const std::string& host)
{
    m_owned.reset();
    m_current = handle;
    m_host = host;
    m_status = 0;
}
