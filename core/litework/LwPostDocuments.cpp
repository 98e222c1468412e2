/*
 * Builds the JSON texts sent with works, replies and tasks. Each method fills a local object and
 * returns it as text, so nothing is shared between calls; works and replies use the same helper
 * for their attachments. JsonCpp keeps an object's members sorted by name, so the order of the
 * assignments does not affect the text.
 */
#include "core/litework/LwPostDocuments.h"

#include <json/json.h>

namespace {

Json::Value filesArray(const std::vector<Orvan::FileInfo>& files)
{
    // Created as an array from the start, so a work or reply without files is written with an
    // empty array instead of null.
    Json::Value list(Json::arrayValue);
    for (const Orvan::FileInfo& file : files) {
        Json::Value entry(Json::objectValue);
        entry["fid"] = file.trans_id;
        entry["name"] = file.file_name;
        entry["hash"] = file.file_md5;
        // The casts name JsonCpp's own 64-bit type; where int64_t is a different type, a plain
        // assignment could be ambiguous.
        entry["size"] = Json::Int64(file.file_size);
        entry["expires"] = Json::Int64(file.server_expires);
        list.append(entry);
    }
    return list;
}

} // namespace

std::string LwPostDocuments::WorkContent(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root(Json::objectValue);
    root["version"] = work.version;
    root["from"] = work.from;
    root["summary"] = work.summary;
    root["html"] = work.html;
    Json::Value faces(Json::arrayValue);
    for (const LWCORE::LW_FACE_ITEM& face : work.faces) {
        Json::Value entry(Json::objectValue);
        // A face is a pair: its first part is written as the id, its second as the name.
        entry["id"] = face.first;
        entry["name"] = face.second;
        faces.append(entry);
    }
    root["faces"] = faces;
    root["files"] = filesArray(work.files);
    return root.toStyledString();
}

std::string LwPostDocuments::ReplyContent(const LWCORE::LW_REPLY_DATA& reply)
{
    Json::Value root(Json::objectValue);
    root["version"] = reply.version;
    root["from"] = reply.from;
    root["html"] = reply.html;
    Json::Value imgs(Json::arrayValue);
    for (const std::string& url : reply.imgs) {
        // Each image is wrapped in an object with a "url" member, not listed as a bare string.
        Json::Value entry(Json::objectValue);
        entry["url"] = url;
        imgs.append(entry);
    }
    root["imgs"] = imgs;
    Json::Value ats(Json::arrayValue);
    for (const auto& at : reply.ats) { // a map: ascending uid
        Json::Value entry(Json::objectValue);
        entry["uid"] = Json::UInt(at.first);
        entry["name"] = at.second;
        ats.append(entry);
    }
    root["ats"] = ats;
    root["files"] = filesArray(reply.files);
    return root.toStyledString();
}

std::string LwPostDocuments::TaskSchedule(int64_t expires, int32_t advance)
{
    Json::Value root(Json::objectValue);
    root["advance_time"] = advance;
    // Only the deadline becomes a string: 1700000000 and 15 are written as "1700000000" and the
    // number 15.
    root["expires"] = std::to_string(expires);
    return root.toStyledString();
}
