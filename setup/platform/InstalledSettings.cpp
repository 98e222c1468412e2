/*
 * Brings a shipped settings file into an installation while keeping the values already there.
 * StageSettingsFile stages the shipped text when the path is not installed; otherwise it reads the
 * installed text, lets MergeSettingsText combine the two and stages the result. The merge compares
 * top-level members only and prefers to edit the installed text in place, rewriting it from parsed
 * values when the edited text does not parse back to what was expected.
 */
#include "setup/platform/InstalledSettings.h"

#include "setup/platform/InstallTransaction.h"

#include <json/json.h>

#include <cctype>
#include <memory>

namespace setup {
namespace {

constexpr size_t kMaxSettingsBytes = size_t(4) << 20;
const char kSettingsFolder[] = "config/";

// As the client reads its configuration.
bool parseObject(const std::string& text, Json::Value& root)
{
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr) && root.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The members appended inside the text's last "}", after its last member.
std::string appended(const std::string& installed, bool empty, const Json::Value& added)
{
    // This may be a brace inside a trailing comment. The caller parses the result again and
    // compares it, so a wrong spot costs the formatting and not the values.
    const size_t close = installed.rfind('}');
    if (close == std::string::npos)
        return std::string();
    size_t last = close;
    while (last > 0 && std::isspace(static_cast<unsigned char>(installed[last - 1])))
        --last;
    std::string members;
    // With {"a":1} installed and b added as 2, the text becomes {"a":1, then a new line with "b" :
    // 2, then the brace. The first comma is left out when the installed object is empty.
    for (const std::string& name : added.getMemberNames())
        members += std::string(members.empty() && empty ? "" : ",") + "\n   " + compact(Json::Value(name)) +
                   " : " + compact(added[name]);
    return installed.substr(0, last) + members + "\n" + installed.substr(close);
}

} // namespace

bool IsSettingsFile(const std::string& path)
{
    return path.rfind(kSettingsFolder, 0) == 0;
}

bool MergeSettingsText(const std::string& installed, const std::string& shipped, std::string& merged)
{
    Json::Value mine;
    Json::Value theirs;
    if (!parseObject(installed, mine) || !parseObject(shipped, theirs))
        return false;
    Json::Value added(Json::objectValue);
    // Nested objects are not merged: if both sides have "a", the installed "a" stays whole, even
    // when the shipped one has more inside.
    for (const std::string& name : theirs.getMemberNames())
        if (!mine.isMember(name))
            added[name] = theirs[name];
    if (added.empty())
        return false;
    Json::Value expected = mine;
    for (const std::string& name : added.getMemberNames())
        expected[name] = added[name];
    // The user's text with the members added; where its shape does not allow
    // that (a comment after the last member), the merged values rewritten.
    merged = appended(installed, mine.empty(), added);
    Json::Value check;
    if (!parseObject(merged, check) || check != expected)
        merged = expected.toStyledString();
    return true;
}

bool StageSettingsFile(InstallTransaction& transaction, const std::string& path, const std::string& shipped,
                       unsigned mode)
{
    if (!transaction.IsInstalled(path))
        return transaction.Stage(path, shipped.data(), shipped.size(), mode);
    std::string installed;
    struct stat st {};
    std::string merged;
    // A file that cannot be read or needs no member counts as success with nothing staged, so the
    // install goes on.
    if (!transaction.ReadInstalled(path, installed, kMaxSettingsBytes, &st) ||
        !MergeSettingsText(installed, shipped, merged))
        return true;
    return transaction.Stage(path, merged.data(), merged.size(), st.st_mode & 07777, &st);
}

} // namespace setup
