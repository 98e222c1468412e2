/*
 * Checks whether the network can be reached by opening a TCP connection through libcurl and
 * closing it again. CheckNetworkConnected takes a copy of the configured hosts, tries the IM host
 * and falls back to one web host. The host table is guarded by a mutex and the failure count is
 * atomic, so settings may change while probes run.
 */
#include "common/util/OHelperNetwork.h"

#include "common/util/CurlLibrary.h"
#include "common/util/OHelperTime.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace OHelper {
namespace {

// Held only while the table is copied in or out, never during a connection attempt.
std::mutex g_hostsMutex;

NetworkProbeHosts& probeHosts()
{
    static NetworkProbeHosts hosts;
    return hosts;
}

std::atomic<int64_t> g_failedCount{0};

std::string probeUrl(const std::string& host, int port)
{
    const bool ipv6Literal = host.find(':') != std::string::npos;
    return "http://" + (ipv6Literal ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

} // namespace

void SetNetworkProbeHosts(const NetworkProbeHosts& hosts)
{
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    probeHosts() = hosts;
}

NetworkProbeHosts GetNetworkProbeHosts()
{
    std::lock_guard<std::mutex> lock(g_hostsMutex);
    return probeHosts();
}

bool TestConnect(const std::string& host, int port)
{
    // Also what skips an IM host that is not configured: its empty name fails here at once.
    if (host.empty() || port <= 0 || port > 65535)
        return false;
    const CurlLibrary* lib = LoadCurl();
    CURL* curl = lib ? lib->easy_init() : nullptr;
    if (!curl)
        return false;
    const std::string url = probeUrl(host, port);
    lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    lib->easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals, which would affect the whole process when probes run on
    // several threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = lib->easy_perform(curl);
    lib->easy_cleanup(curl);
    return result == CURLE_OK;
}

} // namespace OHelper

bool CheckNetworkConnected()
{
    using namespace OHelper;
    const NetworkProbeHosts hosts = GetNetworkProbeHosts();
    if (TestConnect(hosts.imHost.host, hosts.imHost.port))
        return true;

    // The cast keeps the index from being negative; a tick of 1002 gives 2, the third host.
    const ProbeHost& web = hosts.webHosts[static_cast<uint64_t>(GetTickMs()) % 4];
    const int64_t startSeconds = GetTimeMs() / 1000;
    const bool connected = TestConnect(web.host, web.port);
    // Both times are cut to whole seconds first, so 1999 ms to 2001 ms counts as 1 second.
    const int64_t usedSeconds = GetTimeMs() / 1000 - startSeconds;
    if (connected) {
        std::printf("test connect %s ok\n", web.host.c_str());
    } else {
        const int64_t failed = ++g_failedCount;
        std::printf("test connect %s failed, used %lld seconds, failed_count=%lld\n", web.host.c_str(),
                    static_cast<long long>(usedSeconds), static_cast<long long>(failed));
    }
    // Output to a file or pipe is buffered, so without the flush the line could appear much later.
    std::fflush(stdout);
    return connected;
}
