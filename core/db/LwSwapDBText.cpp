// The JSON text in which the outbox keeps a whole work.
#include "core/db/LwSwapDB.h"

#include "common/util/FsPath.h"
#include "core/base/JsonText.h"
#include "core/db/LwJson_p.h"

#include <json/writer.h>

#include <map>

namespace {

// The second text of entry i, when the list has one.
const std::string* secondAt(const std::vector<LWCORE::LW_IMAGE_ITEM>& list, size_t i)
{
    return i < list.size() ? &list[i].second : nullptr;
}

// The lists imgs, imgcaches and imgurls run in parallel: entry i of each belongs to the same
// image. The latter two may be shorter, and the image then lacks that key; with three images and
// one URL only the first gets "url".
Json::Value imagesToJson(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value images(Json::arrayValue);
    for (size_t i = 0; i < work.imgs.size(); ++i) {
        Json::Value image;
        image["id"] = work.imgs[i].first;
        // Keeps the file name alone: "pics/cat.png" becomes "cat.png".
        image["name"] = OHelper::fs::path(work.imgs[i].second).last_component().string();
        if (const std::string* cache = secondAt(work.imgcaches, i))
            image["cachpath"] = *cache;
        if (const std::string* url = secondAt(work.imgurls, i))
            image["url"] = *url;
        images.append(image);
    }
    return images;
}

// Starts from an array value, so that an empty list is stored as [] and not as null. ParseWorkText
// reads the same touid key back.
Json::Value usersToJson(const std::vector<uint32_t>& uids)
{
    Json::Value list(Json::arrayValue);
    for (uint32_t uid : uids) {
        Json::Value member;
        // The braces make the compiler refuse the line if uid ever became wider than the JSON
        // type.
        member["touid"] = Json::UInt{uid};
        list.append(member);
    }
    return list;
}

// ParseWorkText restores these fields under the same keys, except cachpath, which it does not
// read.
Json::Value filesToJson(const std::vector<Orvan::FileInfo>& files)
{
    Json::Value list(Json::arrayValue);
    for (const Orvan::FileInfo& file : files) {
        Json::Value item;
        item["fid"] = file.trans_id;
        item["name"] = file.file_name;
        item["hash"] = file.file_md5;
        item["size"] = Json::Int64{file.file_size};
        item["expires"] = Json::Int64{file.server_expires};
        // The path of the attachment's cache copy.
        item["cachpath"] = file.folder_path;
        list.append(item);
    }
    return list;
}

// Every id="<image id>" in the html becomes src="<image url>", in one pass;
// the closing quote is matched too, so that one id is never taken for the
// start of another. The first image of an id gives its URL.
std::string imagesToUrls(const std::string& html, const Json::Value& images)
{
    if (!images.isArray())
        return html;
    std::map<std::string, std::string> urls;
    for (const Json::Value& image : images) {
        const std::string id = LwJson::Text(LwJson::Member(image, "id"));
        // An empty id would match every id attribute of the html.
        if (!id.empty())
            urls.emplace(id, LwJson::Text(LwJson::Member(image, "url")));
    }
    static const std::string kMarker = "id=\"";
    std::string out;
    out.reserve(html.size());
    // Everything before done is already dealt with in out, and nothing from done on is; both
    // branches of the loop keep this true.
    size_t done = 0;
    for (size_t at = html.find(kMarker); at != std::string::npos; at = html.find(kMarker, done)) {
        const size_t start = at + kMarker.size();
        const size_t quote = html.find('"', start);
        // Without a closing quote the rest cannot hold a complete id and is copied unchanged after
        // the loop.
        if (quote == std::string::npos)
            break;
        const auto url = urls.find(html.substr(start, quote - start));
        // For an id without an entry the marker is copied and the search resumes right behind its
        // opening quote, leaving the id's own text for the next copy.
        if (url == urls.end()) {
            out.append(html, done, start - done);
            done = start;
            continue;
        }
        // With a1 mapped to u, the text x id="a1" y has at 2, start 6 and quote 8: the x and its
        // space are copied, src="u" is added, and done becomes 9, so that the space and the y
        // follow at the end.
        out.append(html, done, at - done);
        out += "src=\"" + url->second + "\"";
        done = quote + 1;
    }
    out.append(html, done, std::string::npos);
    return out;
}

} // namespace

// Writes the keys that ParseWorkText and GetSwapWorks look up, so a key renamed here must be
// renamed there too. The html goes in with its image ids; the URLs are kept beside it under imgs.
std::string LwSwapDB::BuildWorkText(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    root["creatorid"] = Json::UInt{work.creatorid};
    root["version"] = work.version;
    root["from"] = work.from;
    root["title"] = work.title;
    root["sendscope"] = usersToJson(work.sendscope);
    root["html"] = work.html;
    // The rest of what the post sends, so that a resend sends the same.
    root["summary"] = work.summary;
    root["orgid"] = Json::UInt{work.orgid};
    root["groupid"] = Json::UInt{work.groupid};
    root["taskuids"] = usersToJson(work.taskuids);
    root["expires"] = Json::Int64{work.expires};
    root["advance_time"] = work.advance_time;
    root["taskstatus"] = work.taskstatus;
    // Set before the loop so that a work without faces still stores an empty array.
    root["faces"] = Json::Value(Json::arrayValue);
    for (const LWCORE::LW_FACE_ITEM& face : work.faces) {
        Json::Value item;
        item["id"] = face.first;
        item["name"] = face.second;
        root["faces"].append(item);
    }
    root["imgs"] = imagesToJson(work);
    root["files"] = filesToJson(work.files);
    return Json::StyledWriter().write(root);
}

// Leaves the work untouched when the text is unreadable or empty. The lists are appended to, not
// replaced, so the caller passes a work whose lists are empty. The local id, type and creation
// time are not in the text and come from the work row, as in GetFailedWorks; creatorid and imgs
// are in it but are not restored here.
void LwSwapDB::ParseWorkText(const std::string& text, LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    if (!JsonText::Parse(text, root) || root.empty())
        return;
    work.from = LwJson::Text(LwJson::Member(root, "from"));
    work.version = LwJson::Text(LwJson::Member(root, "version"));
    work.title = LwJson::Text(LwJson::Member(root, "title"));
    work.summary = LwJson::Text(LwJson::Member(root, "summary"));
    // Runs apply on each item of the list under key; a missing key or a value that is no array
    // runs it zero times.
    const auto each = [&root](const char* key, auto apply) {
        const Json::Value& list = LwJson::Member(root, key);
        if (list.isArray())
            for (const Json::Value& item : list)
                apply(item);
    };
    // An item without a valid touid still adds an entry, with uid 0.
    each("sendscope", [&](const Json::Value& member) {
        work.sendscope.push_back(LwJson::UInt32(LwJson::Member(member, "touid")));
    });
    each("taskuids", [&](const Json::Value& member) {
        work.taskuids.push_back(LwJson::UInt32(LwJson::Member(member, "touid")));
    });
    work.orgid = LwJson::UInt32(LwJson::Member(root, "orgid"));
    work.groupid = LwJson::UInt32(LwJson::Member(root, "groupid"));
    work.expires = LwJson::Int64(LwJson::Member(root, "expires"));
    work.advance_time = LwJson::Int32(LwJson::Member(root, "advance_time"));
    work.taskstatus = LwJson::Int32(LwJson::Member(root, "taskstatus"));
    each("faces", [&](const Json::Value& face) {
        work.faces.emplace_back(LwJson::Text(LwJson::Member(face, "id")),
                                LwJson::Text(LwJson::Member(face, "name")));
    });
    each("files", [&](const Json::Value& item) {
        Orvan::FileInfo file;
        file.file_name = LwJson::Text(LwJson::Member(item, "name"));
        file.file_size = LwJson::Int64(LwJson::Member(item, "size"));
        file.trans_id = LwJson::Text(LwJson::Member(item, "fid"));
        file.file_md5 = LwJson::Text(LwJson::Member(item, "hash"));
        file.server_expires = LwJson::Int64(LwJson::Member(item, "expires"));
        work.files.push_back(file);
    });
    // Rewrites only the copy in work; the stored text keeps the ids, so parsing it again gives the
    // same html.
    work.html = imagesToUrls(LwJson::Text(LwJson::Member(root, "html")), LwJson::Member(root, "imgs"));
}
