/*
 * Loads the client's settings from a JSON file, creates that file on a first start, and applies
 * the TLS part of it. Load is the entry point and leaves the parsing to Read, which replaces the
 * caller's object only after the whole text has parsed. ApplyTls is a separate step: until it is
 * called, the TLS settings sit in the object without effect.
 */
#include "core/cms/ClientConfig.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/JsonText.h"
#include "core/base/LogWriter.h"
#include "core/cms/CMSJson_p.h"
#include "sdk/core/manager/tls_trust.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>

namespace {

const char kDefaultCmsUrl[] = "https://cms.orvan.example:10000";
const char kDefaultWebUrl[] = "http://web.orvan.example";
const char kDefaultDataFolder[] = "Orvan";

bool IsExistingFile(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a file counts as existing, while a dangling link or a
    // directory does not.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A file that did not exist: written under a temporary name, then renamed.
void WriteNewFile(const std::string& path, const std::string& text)
{
    // The temporary file lies in the same folder, so the rename stays on one file system and path
    // never shows a half-written text.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::out | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so the test below also catches errors such as a full disk.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        std::remove(temporary.c_str());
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
    const std::string folder = program_dir + "/config";
    const std::string path = folder + "/app.cfg";
    // Defaults are written only when there is no file. An existing file that does not parse is
    // left alone, and config then keeps its initial values.
    if (!IsExistingFile(path)) {
        ::mkdir(folder.c_str(), 0755);
        WriteNewFile(path, DefaultText());
    } else {
        Read(program_dir, config);
    }
    // Databases never go straight into the documents folder.
    if (config.data_folder_name.empty())
        config.data_folder_name = kDefaultDataFolder;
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
    // Filled apart from config, so a key absent from the file gets its default and not the value
    // config held before.
    ClientConfig read;
    CMSJson::GetString(root, "cms_url", read.cms_url);
    CMSJson::GetString(root, "web_url", read.web_url);
    CMSJson::GetString(root, "data_folder_name", read.data_folder_name);
    CMSJson::GetInt(root, "sdk_loglevel", read.sdk_loglevel);
    CMSJson::GetString(root, "tls_ca_file", read.tls_ca_file);
    std::string stun;
    CMSJson::GetString(root, "stun_server", stun);
    read.SetStunServer(stun);
    // Only a real JSON boolean counts: the string "false" or the number 0 leaves verification on.
    const Json::Value& verify = CMSJson::Member(root, "tls_verify");
    if (verify.isBool())
        read.tls_verify = verify.asBool();
    const Json::Value& insecure = CMSJson::Member(root, "update_allow_insecure_check");
    if (insecure.isBool())
        read.update_allow_insecure_check = insecure.asBool();
    config = read;
    return true;
}

void ClientConfig::SetStunServer(const std::string& text)
{
    // Cleared first, so each early return below means no server.
    stun_host.clear();
    stun_port = 0;
    // Splits at the last colon: "stun.test:5000" gives host "stun.test" and port 5000, while
    // "stun.test" alone keeps port 0.
    const size_t colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? text : text.substr(0, colon);
    int port = 0;
    if (host.empty())
        return;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        // At most five plain digits keep std::stoi within int and rule out signs and spaces;
        // "99999" passes here but fails the range test below.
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

std::string ClientConfig::UpdateCheckDistrust() const
{
    if (update_allow_insecure_check)
        return std::string();
    if (::strncasecmp(cms_url.c_str(), "https://", 8) != 0)
        return "cms_url is not https";
    if (!tls_verify)
        return "tls_verify is off";
    return std::string();
}

void ClientConfig::ApplyTls() const
{
    // The SDK's own TLS clients (the work and chat servers) check alike.
    set_tls_trust(tls_verify ? 1 : 0, tls_ca_file.c_str());
    // The SDK receives both settings on each call, but CurlHttpClient is touched only for a named
    // CA file or for verification turned off; otherwise its current settings stand.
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
