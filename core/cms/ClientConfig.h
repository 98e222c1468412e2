#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <string>

// The settings of "config/app.cfg" under the program folder.
class ORVANCORE_API ClientConfig {
public:
    // The longest update-check reply taken; a longer one is no reply.
    static constexpr long long kUpdateReplyMaxBytes = 256 * 1024;

    // Reads the file; when it is missing, writes the defaults for the next start
    // (making "config" first) and returns empty values for this one. An empty
    // data folder name is "Orvan".
    static ClientConfig Load(const std::string& program_dir);
    // Reads an existing file and writes nothing; false when it is missing or
    // does not parse (config is then left as it was).
    static bool Read(const std::string& program_dir, ClientConfig& config);
    // The built-in management-server URL of a new configuration file.
    static std::string DefaultCmsUrl();
    // The work-log page template "templates/index.html", empty when absent.
    static std::string FindLwLogHtml(const std::string& program_dir);
    // The text written into a new configuration file.
    static std::string DefaultText();

    // Hands the TLS keys to the process-wide HTTP settings (and through them to
    // the IM session) and to the SDK's TLS clients: the extra CA file, and
    // verification off when asked.
    void ApplyTls() const;
    // stun_host and stun_port from "host" or "host:port"; both empty for a
    // text without host or with a port that is no port.
    void SetStunServer(const std::string& text);

    std::string cms_url;
    std::string web_url;
    std::string data_folder_name;
    int sdk_loglevel = 0;
    // The address-discovery server of direct transfers when the sign-in
    // gives none ("stun_server": "host" or "host:port", port 3478 when not
    // given); empty for none.
    std::string stun_host;
    uint16_t stun_port = 0;
    // Optional TLS keys: an extra CA file ("tls_ca_file") trusted beside the
    // system CAs, and "tls_verify": false to turn certificate checks off.
    std::string tls_ca_file;
    bool tls_verify = true;
    // "update_allow_insecure_check": true lets an update check over plain http,
    // or with "tls_verify" off, offer an update; otherwise only a check over
    // verified TLS may choose what is downloaded and run.
    bool update_allow_insecure_check = false;

    // Why an update check against cms_url cannot be trusted to offer an update;
    // "" when it can.
    std::string UpdateCheckDistrust() const;
};
