#pragma once

#include <json/json.h>

#include <string>

namespace devserver {

// The update the development stack offers, when one is given: a patch archive
// (".zip") or an install package (".msi") of a version, served by the file
// server as "/update/<name>". The version check offers it to a client that
// runs an older version, with the file's digest, as the updater expects.
class DevUpdate {
public:
    // Copies the file into the state folder; throws std::runtime_error when
    // the file cannot be read or the version is not "N.N.N".
    DevUpdate(const std::string& file, const std::string& version, const std::string& stateDir);

    // The name the file is served under ("/update/<name>").
    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }
    // The "upgrade" object of the check's reply for a client of that version,
    // with the file at url; nothing newer for a client at or past it.
    Json::Value offer(int major, int minor, int patch, const std::string& url) const;

private:
    std::string m_name;
    std::string m_path;
    std::string m_md5; // upper-case hex
    bool m_package = false;
    int m_version[3] = {0, 0, 0};
};

} // namespace devserver
