/*
 * Checks and copies one update file when constructed, then answers version checks from the stored
 * name, digest and version. The constructor throws before it copies anything if the version, the
 * extension or the content is unusable, and offer changes no state.
 */
#include "testing/devserver/DevUpdate.h"

#include "testing/TempDir.h"
#include "testing/devserver/DevJson.h"
#include "testing/net/FakeFileServer.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace devserver {

DevUpdate::DevUpdate(const std::string& file, const std::string& version, const std::string& stateDir)
{
    char tail = 0;
    // The extra %c catches trailing text: "1.2.3" converts three items, "1.2.3b" four and "1.2"
    // two, so only the first passes.
    if (std::sscanf(version.c_str(), "%d.%d.%d%c", &m_version[0], &m_version[1], &m_version[2], &tail) != 3)
        throw std::runtime_error("--offer-version wants N.N.N, not " + version);
    const std::filesystem::path source(file);
    const std::string extension = source.extension().string();
    if (extension != ".zip" && extension != ".msi")
        throw std::runtime_error("--offer-update wants a .zip patch or an .msi package: " + file);
    m_package = extension == ".msi";
    const std::string data = ovtest::readFile(file);
    if (data.empty())
        throw std::runtime_error("cannot read " + file);
    m_name = "orvan-" + version + extension;
    std::error_code ec;
    std::filesystem::create_directories(stateDir + "/update", ec);
    m_path = stateDir + "/update/" + m_name;
    ovtest::writeFile(m_path, data);
    m_md5 = ovtest::FakeFileServer::digestOf(data);
}

Json::Value DevUpdate::offer(int major, int minor, int patch, const std::string& url) const
{
    Json::Value upgrade(Json::objectValue);
    // The tuples compare part by part from the left: 2.0.0 is newer than 1.9.9, and an equal
    // version is not newer.
    const bool newer = std::tie(m_version[0], m_version[1], m_version[2]) > std::tie(major, minor, patch);
    const int* shown = newer ? m_version : nullptr;
    upgrade["critical"] = newer && m_package ? 1 : 0;
    upgrade["major"] = shown ? shown[0] : major;
    upgrade["minor"] = shown ? shown[1] : minor;
    upgrade["patch"] = shown ? shown[2] : patch;
    // The patch archive's URL, then the install package's.
    upgrade["update_url"] = !newer ? "" : m_package ? "$$" + url : url + "$$";
    Json::Value digests(Json::objectValue);
    digests["zip"] = newer && !m_package ? m_md5 : "";
    digests["msi"] = newer && m_package ? m_md5 : "";
    upgrade["ov_new_feature"] = newer ? Compact(digests) : "";
    return upgrade;
}

} // namespace devserver
