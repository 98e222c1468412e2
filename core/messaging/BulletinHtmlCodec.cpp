/*
 * Packs a bulletin's structured data into its HTML page and reads it back. Encode cuts the page at
 * its closing body tag and appends a hidden code element holding the JSON from BuildBlock; Decode
 * finds the same markers in the same order and fills a BulletinMsgDetail step by step, stopping at
 * the first marker it misses. The two share the marker constants and the JSON key names, so a
 * change on one side must be matched on the other. No state is kept between calls.
 */
#include "core/messaging/BulletinHtmlCodec.h"

#include "common/util/OHelperFile.h"
#include "core/base/JsonText.h"
#include "core/base/LogWriter.h"

#include <json/json.h>

namespace {

const char kBodyEnd[] = "</body>";
// Decode searches for this exact text, so after a change it would no longer find the block in
// pages encoded earlier.
const char kCodeStart[] = "<code style=\"display:none\">";
const char kBlockStart[] = "<bulletin>";
const char kBlockEnd[] = "</bulletin>";

Json::Value PairArray(const std::vector<std::pair<std::string, std::string>>& pairs, const char* second)
{
    Json::Value array(Json::arrayValue);
    for (const auto& entry : pairs) {
        Json::Value item(Json::objectValue);
        item["id"] = entry.first;
        item[second] = entry.second;
        array.append(item);
    }
    return array;
}

Json::Value BuildBlock(const Orvan::BulletinMsgDetail& detail)
{
    Json::Value root(Json::objectValue);
    Json::Value intro(Json::objectValue);
    intro["groupname"] = detail.groupname;
    intro["title"] = detail.title;
    intro["text"] = detail.text;
    root["introduction"] = intro;
    root["faces"] = PairArray(detail.faces, "name");
    Json::Value imgs(Json::arrayValue);
    // img_paths sets the count and img_urls is matched by index: with three paths and two urls the
    // third entry gets no url key.
    for (size_t i = 0; i < detail.img_paths.size(); ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = detail.img_paths[i].first;
        // Just the file name goes into the page, not the local folder; Decode asks its callback
        // for a path instead.
        item["name"] = OHelper::GetFileName(detail.img_paths[i].second);
        if (i < detail.img_urls.size())
            item["url"] = detail.img_urls[i].second;
        imgs.append(item);
    }
    root["imgs"] = imgs;
    Json::Value files(Json::arrayValue);
    for (const auto& file : detail.files) {
        Json::Value item(Json::objectValue);
        item["fid"] = file.trans_id;
        item["name"] = file.file_name;
        item["hash"] = file.file_md5;
        item["size"] = static_cast<Json::Int64>(file.file_size);
        item["expires"] = static_cast<Json::Int64>(file.server_expires);
        files.append(item);
    }
    root["files"] = files;
    return root;
}

// JSON allows "\/" for "/": written inside strings it keeps a field holding
// "</bulletin>" from ending the block early.
std::string EscapeClosingTags(const std::string& json)
{
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        out += json[i];
        // The backslash goes in after the less-than sign and the slash follows in the next round,
        // so "</b" becomes "<\/b". JSON has no such sign outside strings, so its structure is
        // untouched.
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/')
            out += '\\';
    }
    return out;
}

std::string StringMember(const Json::Value& object, const char* key)
{
    // isObject comes first because JsonCpp raises an error on a member lookup in a string or an
    // array.
    if (!object.isObject() || !object.isMember(key) || !object[key].isString())
        return std::string();
    return object[key].asString();
}

// JsonCpp's isInt64 also accepts a floating value such as 5.0; testing the stored type rules that
// out.
bool IsInteger(const Json::Value& value)
{
    return value.type() == Json::intValue || value.type() == Json::uintValue;
}

void ReadIntroduction(const Json::Value& root, Orvan::BulletinMsgDetail& detail)
{
    const Json::Value& intro = root["introduction"];
    if (!intro.isObject())
        return;
    if (intro.isMember("groupname") && intro["groupname"].isString())
        detail.groupname = intro["groupname"].asString();
    if (intro.isMember("title") && intro["title"].isString())
        detail.title = intro["title"].asString();
    if (intro.isMember("text") && intro["text"].isString())
        detail.text = intro["text"].asString();
}

void ReadFiles(const Json::Value& files, Orvan::BulletinMsgDetail& detail)
{
    for (const Json::Value& item : files) {
        Orvan::FileInfo file;
        if (item.isObject()) {
            file.trans_id = StringMember(item, "fid");
            file.file_name = StringMember(item, "name");
            file.file_md5 = StringMember(item, "hash");
            // The range test must precede asInt64, which raises an error on a value that does not
            // fit; such a size keeps its default.
            if (item.isMember("size") && IsInteger(item["size"]) && item["size"].isInt64())
                file.file_size = item["size"].asInt64();
            if (item.isMember("expires") && IsInteger(item["expires"]) && item["expires"].isUInt64())
                file.server_expires = item["expires"].asUInt64();
        }
        // An item that is no object still adds a default record, so positions match the JSON
        // array.
        detail.files.push_back(file);
    }
}

} // namespace

std::string BulletinHtmlCodec::Encode(const Orvan::BulletinMsgDetail& detail)
{
    // Text after the first closing body tag is dropped; the fixed ending below replaces it.
    const size_t body_end = detail.html.find(kBodyEnd);
    if (body_end == std::string::npos) {
        LogWriter::WriteError("Invalid bulletin html body without body tag.");
        return std::string();
    }
    std::string out = detail.html.substr(0, body_end);
    out += "\n";
    out += kCodeStart;
    out += "\n";
    out += kBlockStart;
    out += "\n";
    out += EscapeClosingTags(BuildBlock(detail).toStyledString());
    out += "\n";
    out += kBlockEnd;
    out += "\n</code>\n</body>\n";
    return out;
}

Orvan::BulletinMsgDetail BulletinHtmlCodec::Decode(const std::string& html_code,
                                                   const ImagePathFn& image_path)
{
    Orvan::BulletinMsgDetail detail;
    // The search text leaves out the closing bracket, so a body tag with attributes matches too.
    const size_t body = html_code.find("<body");
    if (body == std::string::npos)
        return detail;
    const size_t code = html_code.find(kCodeStart, body);
    if (code == std::string::npos)
        return detail;
    // Set before the JSON is read, so the page survives a damaged block. Encode needs the closing
    // body tag put back here if the result is encoded again.
    detail.html = html_code.substr(0, code) + kBodyEnd;
    const size_t block = html_code.find(kBlockStart, code);
    if (block == std::string::npos)
        return detail;
    const size_t brace = html_code.find('{', block);
    const size_t block_end = html_code.find(kBlockEnd, block);
    // A first brace beyond the end mark belongs to later text; without this test the range given
    // to the parser would run backwards.
    if (brace == std::string::npos || block_end == std::string::npos || brace > block_end)
        return detail;
    Json::Value root;
    if (!JsonText::Parse(html_code.data() + brace, html_code.data() + block_end, root) || !root.isObject())
        return detail;
    ReadIntroduction(root, detail);
    // On this non-const root a missing key is added as null, which isArray then turns down; the
    // lookup needs root to be an object, as checked above.
    if (root["faces"].isArray()) {
        for (const Json::Value& item : root["faces"])
            detail.faces.emplace_back(StringMember(item, "id"), StringMember(item, "name"));
    }
    if (root["imgs"].isArray()) {
        for (const Json::Value& item : root["imgs"]) {
            const std::string id = StringMember(item, "id");
            const std::string url = StringMember(item, "url");
            // Both image lists grow by one per item, even when id or url is empty, which keeps
            // them aligned by index as BuildBlock expects.
            detail.img_urls.emplace_back(id, url);
            // Calling an empty std::function throws, hence the test; without a callback the path
            // stays empty.
            const std::string path = image_path ? image_path(id, OHelper::GetFileExt(url)) : std::string();
            detail.img_paths.emplace_back(id, path);
        }
    }
    if (root["files"].isArray())
        ReadFiles(root["files"], detail);
    return detail;
}
