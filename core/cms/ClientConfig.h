#pragma once

#include <string>

// The settings of "config/app.cfg" under the program folder.
class ClientConfig {
public:
    // Reads the file; when it is missing, writes the defaults for the next start
    // and returns empty values for this one.
    static ClientConfig Load(const std::string& program_dir);
    // The work-log page template "templates/index.html", empty when absent.
    static std::string FindLwLogHtml(const std::string& program_dir);
    // The text written into a new configuration file.
    static std::string DefaultText();

    std::string cms_url;
    std::string web_url;
    std::string data_folder_name;
    int sdk_loglevel = 0;
    // Optional TLS keys: an extra CA file ("tls_ca_file") trusted beside the
    // system CAs, and "tls_verify": false to turn certificate checks off.
    std::string tls_ca_file;
    bool tls_verify = true;
};
