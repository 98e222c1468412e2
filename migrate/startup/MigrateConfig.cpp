#include "migrate/startup/MigrateConfig.h"

#include "common/util/FsFile.h"
#include "common/util/FsOperations.h"

#include <json/json.h>

#include <memory>
#include <string>

namespace {

std::string readWhole(const OHelper::fs::path& file)
{
    std::string text;
    OHelper::fs::file handle;
    if (!handle.open(file, OHelper::fs::file::generic_read, false))
        return text;
    char buffer[1024];
    while (const size_t n = handle.read(buffer, sizeof buffer))
        text.append(buffer, n);
    handle.close();
    return text;
}

} // namespace

bool MigrateConfig::LoadConfig()
{
    OHelper::fs::path file = OHelper::fs::module_dir().parent_path();
    file /= "config";
    file /= "appcfg.json";
    if (!OHelper::fs::exists_file(file))
        return false;
    const std::string text = readWhole(file);

    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || root.isNull())
        return false;
    if (!root.isObject() || !root.isMember("app_env") || !root["app_env"].isInt())
        return false;
    m_appEnv = root["app_env"].asInt();
    return true;
}
