/*
 * Fetches one HTTP object at a time into an open file through a libcurl easy handle. The order is
 * connect or useConnection, then sendRequest, then readToFile, which performs the transfer and
 * follows redirects itself. Each of these steps except useConnection first sets the status to 2
 * and returns it to 0 only on success, so an early return counts as failed. The current handle is
 * a plain pointer beside the owning one, which lets a caller take over a connection and go on
 * using it.
 */
#include "richcore/image/CAsyncHttp.h"

#include "common/util/CurlLibrary.h"

#include <chrono>
#include <strings.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The body goes to the file up to the byte cap; past it the transfer stops.
struct Sink {
    std::FILE* file = nullptr;
    long long written = 0;
};

// Taking fewer bytes than offered makes libcurl abort the transfer, so both a body over the cap
// and a short write to disk end as an error. A body of exactly kMaxBytes still passes.
size_t writeToFile(char* data, size_t size, size_t count, void* context)
{
    Sink& sink = *static_cast<Sink*>(context);
    const size_t bytes = size * count;
    if (sink.written + static_cast<long long>(bytes) > CAsyncHttp::kMaxBytes)
        return 0;
    sink.written += static_cast<long long>(bytes);
    return std::fwrite(data, 1, bytes, sink.file);
}

// Gives up when no byte came for the time-out; libcurl asks at least once a second.
struct Progress {
    Clock::time_point last = Clock::now();
    curl_off_t received = 0;
};

// A result other than 0 aborts the transfer. Any change in the received count restarts the clock,
// so a slow but moving download is ended only by the total limit.
int checkProgress(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    if (!data)
        return 0;
    Progress& progress = *static_cast<Progress*>(data);
    const auto now = Clock::now();
    if (received != progress.received) {
        progress.received = received;
        progress.last = now;
        return 0;
    }
    return now - progress.last > std::chrono::milliseconds(CAsyncHttp::kTimeoutMs) ? 1 : 0;
}

// libcurl's functions, for what runs only on a handle that connect made, so
// with libcurl loaded.
const OHelper::CurlLibrary& lib()
{
    return *OHelper::LoadCurl();
}

// Options that stay with a connection. Redirects are judged one by one.
void setCommonOptions(CURL* curl)
{
    // Keeps libcurl from using signals for its time-outs, which would disturb other threads of the
    // process.
    lib().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // A 3xx answer has to come back to readToFile, which checks the target before going there.
    lib().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, CAsyncHttp::kTimeoutMs);
    // This acts on a length that the server announces; writeToFile counts the bytes that really
    // come.
    lib().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(CAsyncHttp::kMaxBytes));
    lib().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkProgress);
    lib().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib().easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    lib().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
}

// A part of a parsed URL; empty when it has none.
std::string urlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (lib().url_get(url, part, &text, 0) != CURLUE_OK)
        return std::string();
    std::string value = text;
    // libcurl allocated the text, so it goes back through libcurl's own free once it is copied.
    lib().free(text);
    return value;
}

// One run of the current request into the emptied file.
CURLcode performInto(CURL* curl, std::FILE* file, long timeLeftMs)
{
    // Flushing comes first, or buffered bytes of an earlier redirect answer could reach the file
    // after it was emptied. The rewind then prevents a gap at the old write position.
    if (std::fflush(file) != 0 || ::ftruncate(::fileno(file), 0) != 0)
        return CURLE_WRITE_ERROR;
    std::rewind(file);
    Sink sink{file};
    Progress progress;
    lib().easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib().easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    lib().easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLeftMs);
    const CURLcode code = lib().easy_perform(curl);
    // Both structures live on this stack frame while the handle lives on, so it must not keep
    // pointers to them.
    lib().easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    lib().easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    return code;
}

} // namespace

void CAsyncHttp::HandleDeleter::operator()(void* handle) const
{
    lib().easy_cleanup(static_cast<CURL*>(handle));
}

CAsyncHttp::CAsyncHttp() = default;

CAsyncHttp::~CAsyncHttp() = default;

// "name:80" gives "name" and "[v6]:80" gives "[v6]", while "name:8080", an unclosed bracket and an
// IPv6 address without brackets give an empty string. For a bracketed host the search for the port
// starts at the bracket's end, past the colons of the address.
std::string CAsyncHttp::allowedHost(const std::string& host)
{
    if (host.empty() || host.find_first_of("@/\\ ") != std::string::npos)
        return std::string();
    // "[v6]" or a name; a port after it must be 80.
    const size_t bracket = host[0] == '[' ? host.find(']') : 0;
    if (bracket == std::string::npos)
        return std::string();
    const size_t colon = host.find(':', bracket);
    if (colon == std::string::npos)
        return host;
    if (colon == 0 || host.compare(colon + 1, std::string::npos, "80") != 0)
        return std::string();
    return host.substr(0, colon);
}

bool CAsyncHttp::connect(const std::string& host)
{
    m_status = 2;
    const std::string name = allowedHost(host);
    if (name.empty() || !OHelper::LoadCurl())
        return false;
    CURL* curl = lib().easy_init();
    if (!curl)
        return false;
    setCommonOptions(curl);
    // Frees a connection made earlier and not taken; m_current moves to the new handle on the next
    // line.
    m_owned.reset(curl);
    m_current = curl;
    m_host = name;
    m_status = 0;
    return true;
}

bool CAsyncHttp::sendRequest(const std::string& objectPath)
{
    m_status = 2;
    if (!m_current)
        return false;
    const std::string url = "http://" + m_host + objectPath;
    if (lib().easy_setopt(static_cast<CURL*>(m_current), CURLOPT_URL, url.c_str()) != CURLE_OK)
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
    // One deadline covers all hops, so a chain of redirects cannot stretch the request.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kTotalTimeoutMs);
    // Five redirects allow up to six requests; a redirect in the sixth answer ends in failure.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        // Zero must not reach libcurl, where a time-out of 0 means no limit.
        if (left <= 0 || performInto(curl, file, left) != CURLE_OK)
            return false;
        long httpStatus = 0;
        lib().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpStatus);
        if (httpStatus >= 200 && httpStatus <= 299) {
            m_status = 0;
            return true;
        }
        // The handle owns this text, so it is not freed here. It stays null when the answer names
        // no target, which sameHostTarget turns into an empty string.
        char* location = nullptr;
        if (httpStatus < 300 || httpStatus > 399 ||
            lib().easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK)
            return false;
        const std::string next = sameHostTarget(location);
        if (next.empty() || lib().easy_setopt(curl, CURLOPT_URL, next.c_str()) != CURLE_OK)
            return false;
    }
    return false;
}

std::string CAsyncHttp::sameHostTarget(const char* location) const
{
    if (!location)
        return std::string();
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(lib().url(), lib().url_cleanup);
    if (!url || lib().url_set(url.get(), CURLUPART_URL, location, 0) != CURLUE_OK)
        return std::string();
    const std::string port = urlPart(url.get(), CURLUPART_PORT);
    // Host names are compared without regard to case, and a missing port counts as 80. A target
    // with a user name is refused.
    if (urlPart(url.get(), CURLUPART_SCHEME) != "http" ||
        ::strcasecmp(urlPart(url.get(), CURLUPART_HOST).c_str(), m_host.c_str()) != 0 ||
        !(port.empty() || port == "80") || !urlPart(url.get(), CURLUPART_USER).empty())
        return std::string();
    return urlPart(url.get(), CURLUPART_URL);
}

int CAsyncHttp::status() const
{
    return m_status;
}

CAsyncHttp::Handle CAsyncHttp::takeConnection()
{
    // m_current still points to the handle, so whoever takes it must keep it alive until another
    // connection becomes current.
    return std::move(m_owned);
}

void CAsyncHttp::useConnection(void* handle, const std::string& host)
{
    m_owned.reset();
    m_current = handle;
    m_host = host;
    m_status = 0;
}
