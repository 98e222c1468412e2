/*
 * Reads settings from two JSON files in the program's config folder. Both public methods go
 * through readConfigFile, which loads the whole text and parses it, and they read the file anew on
 * each call. LoadConfig reports bad input as false, while DataFolderName falls back to a default
 * name.
 */
#include "migrate/startup/MigrateConfig.h"

#include "common/util/FsFile.h"
#include "common/util/FsOperations.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace {

const char* const kDefaultDataFolder = "Orvan";

std::string readWhole(const OHelper::fs::path& file)
{
    std::string text;
    OHelper::fs::file handle;
    // A file that cannot be opened yields empty text, which then fails to parse.
    if (!handle.open(file, OHelper::fs::file::generic_read, false))
        return text;
    char buffer[1024];
    while (const size_t n = handle.read(buffer, sizeof buffer))
        text.append(buffer, n);
    handle.close();
    return text;
}

// A JSON file of the program's "config" folder; false when it is missing or
// does not parse.
bool readConfigFile(const char* name, Json::Value& root)
{
    OHelper::fs::path file = OHelper::fs::module_dir().parent_path();
    file /= "config";
    file /= name;
    if (!OHelper::fs::exists_file(file))
        return false;
    const std::string text = readWhole(file);
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        // A file holding just the JSON value null parses but is treated as missing.
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr) && !root.isNull();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool MigrateConfig::LoadConfig()
{
    Json::Value root;
    if (!readConfigFile("appcfg.json", root))
        return false;
    // The object test comes first because isMember may not be asked of an array or a number. isInt
    // accepts 3 and also 3.0, but neither 3.5 nor "3". On failure m_appEnv keeps its former value.
    if (!root.isObject() || !root.isMember("app_env") || !root["app_env"].isInt())
        return false;
    m_appEnv = root["app_env"].asInt();
    return true;
}

std::string MigrateConfig::DataFolderName()
{
    Json::Value root;
    if (!readConfigFile("app.cfg", root) || !root.isObject())
        return kDefaultDataFolder;
    // A missing member reads as null, which is no string, so the default applies.
    const Json::Value& name = root["data_folder_name"];
    return name.isString() && !name.asString().empty() ? name.asString() : kDefaultDataFolder;
}
