#include "core/cms/ClientConfig.h"

#include "core/cms/CMSJson_p.h"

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
    std::ifstream in(path);
    if (!in)
        return config;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json::Value root;
    if (!CMSJson::ParseText(text, root) || !root.isObject())
        return config;
    CMSJson::GetString(root, "cms_url", config.cms_url);
    CMSJson::GetString(root, "web_url", config.web_url);
    CMSJson::GetString(root, "data_folder_name", config.data_folder_name);
    CMSJson::GetInt(root, "sdk_loglevel", config.sdk_loglevel);
    CMSJson::GetString(root, "tls_ca_file", config.tls_ca_file);
    const Json::Value& verify = CMSJson::Member(root, "tls_verify");
    if (verify.isBool())
        config.tls_verify = verify.asBool();
    return config;
}

std::string ClientConfig::FindLwLogHtml(const std::string& program_dir)
{
    const std::string path = program_dir + "/templates/index.html";
    return IsExistingFile(path) ? path : std::string();
}
