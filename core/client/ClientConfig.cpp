/*
 * Reads the client's settings from config/app.cfg under the program folder and falls back to the
 * built-in values wherever the file gives none. Load reports no errors: an unreadable file or
 * broken JSON yields the config as constructed. If the file does not exist, Load writes one with
 * the default texts for the user to edit.
 */
#include "core/client/ClientConfig.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <memory>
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

bool ParseJson(const std::string& text, Json::Value& root)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors);
}

// A missing key reads as null, not as a string, so out keeps the default it came with.
void CopyText(const Json::Value& root, const char* key, std::string& out)
{
    const Json::Value& v = root[key];
    if (v.isString())
        out = v.asString();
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
        // Opening does not create the config folder; without it nothing is written and the
        // defaults are still returned.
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
    // Valid JSON such as [1] is turned away too, because the lookups by key below need an object.
    if (!ParseJson(text, root) || !root.isObject())
        return config;
    CopyText(root, "cms_url", config.cms_url);
    CopyText(root, "web_url", config.web_url);
    CopyText(root, "data_folder_name", config.data_folder_name);
    const Json::Value& level = root["sdk_loglevel"];
    // A quoted number such as "3" is text, so the level stays unchanged.
    if (level.isInt())
        config.sdk_loglevel = level.asInt();
    return config;
}

std::string ClientConfig::FindLwLogHtml(const std::string& program_dir)
{
    const std::string path = program_dir + "/templates/index.html";
    return IsExistingFile(path) ? path : std::string();
}
