#include "core/cms/ClientConfig.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/JsonText.h"
#include "core/base/LogWriter.h"
#include "core/cms/CMSJson_p.h"
#include "sdk/core/manager/tls_trust.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

const char kDefaultCmsUrl[] = "http://cms.orvan.example:10000";
const char kDefaultWebUrl[] = "http://web.orvan.example";
const char kDefaultDataFolder[] = "Orvan";

bool IsExistingFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::string ClientConfig::DefaultText()
{
    Json::Value root(Json::objectValue);
    root["cms_url"] = kDefaultCmsUrl;
    root["web_url"] = kDefaultWebUrl;
    root["data_folder_name"] = kDefaultDataFolder;
    return root.toStyledString();
}

ClientConfig ClientConfig::Load(const std::string& program_dir)
{
    ClientConfig config;
    const std::string path = program_dir + "/config/app.cfg";
    if (!IsExistingFile(path)) {
        std::ofstream out(path, std::ios::out | std::ios::trunc);
        if (out)
            out << DefaultText();
        return config;
    }
    Read(program_dir, config);
    return config;
}

bool ClientConfig::Read(const std::string& program_dir, ClientConfig& config)
{
    const std::string path = program_dir + "/config/app.cfg";
    if (!IsExistingFile(path))
        return false;
    std::ifstream in(path);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value root;
    if (!JsonText::Parse(text, root) || !root.isObject())
        return false;
    ClientConfig read;
    CMSJson::GetString(root, "cms_url", read.cms_url);
    CMSJson::GetString(root, "web_url", read.web_url);
    CMSJson::GetString(root, "data_folder_name", read.data_folder_name);
    CMSJson::GetInt(root, "sdk_loglevel", read.sdk_loglevel);
    CMSJson::GetString(root, "tls_ca_file", read.tls_ca_file);
    std::string stun;
    CMSJson::GetString(root, "stun_server", stun);
    read.SetStunServer(stun);
    const Json::Value& verify = CMSJson::Member(root, "tls_verify");
    if (verify.isBool())
        read.tls_verify = verify.asBool();
    config = read;
    return true;
}

void ClientConfig::SetStunServer(const std::string& text)
{
    stun_host.clear();
    stun_port = 0;
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    int port = 0;
    if (host.empty())
        return;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return;
    }
    stun_host = host;
    stun_port = static_cast<uint16_t>(port);
}

std::string ClientConfig::DefaultCmsUrl()
{
    return kDefaultCmsUrl;
}

void ClientConfig::ApplyTls() const
{
    // The SDK's own TLS clients (the work and chat servers) check alike.
    set_tls_trust(tls_verify ? 1 : 0, tls_ca_file.c_str());
    if (!tls_ca_file.empty())
        CurlHttpClient::SetCaFile(tls_ca_file);
    if (!tls_verify) {
        LogWriter::WriteWarning("TLS certificate checks are turned off by app.cfg.");
        CurlHttpClient::SetVerifyTls(false);
    }
}

std::string ClientConfig::FindLwLogHtml(const std::string& program_dir)
{
    const std::string path = program_dir + "/templates/index.html";
    return IsExistingFile(path) ? path : std::string();
}
