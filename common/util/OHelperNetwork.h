#pragma once

#include <array>
#include <string>

// Reachability probes of the utility library.
namespace OHelper {

struct ProbeHost {
    std::string host;
    int port = 0;
};

// Hosts of CheckNetworkConnected; deployment values.
struct NetworkProbeHosts {
    ProbeHost imHost{"", 5222}; // the IM service; skipped while empty
    std::array<ProbeHost, 4> webHosts{
        {{"www.baidu.com", 80}, {"www.qq.com", 80}, {"www.163.com", 80}, {"www.taobao.com", 80}}};
};
void SetNetworkProbeHosts(const NetworkProbeHosts& hosts);
NetworkProbeHosts GetNetworkProbeHosts();

// Connect-only attempt (libcurl, loaded for it; no request sent, no proxy);
// true when the connection is established.
bool TestConnect(const std::string& host, int port);

} // namespace OHelper

// Tries the IM service first, then one of the web hosts picked by the
// monotonic clock; reports web-host results on standard output.
bool CheckNetworkConnected();
