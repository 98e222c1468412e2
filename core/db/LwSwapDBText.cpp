// The JSON text in which the outbox keeps a whole work.
#include "core/db/LwSwapDB.h"

#include "common/util/FsPath.h"
#include "core/base/JsonText.h"
#include "core/db/LwJson_p.h"

#include <json/writer.h>

namespace {

// The second text of entry i, when the list has one.
const std::string* secondAt(const std::vector<LWCORE::LW_IMAGE_ITEM>& list, size_t i)
{
    return i < list.size() ? &list[i].second : nullptr;
}

Json::Value imagesToJson(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value images(Json::arrayValue);
    for (size_t i = 0; i < work.imgs.size(); ++i) {
        Json::Value image;
        image["id"] = work.imgs[i].first;
        image["name"] = OHelper::fs::path(work.imgs[i].second).last_component().string();
        if (const std::string* cache = secondAt(work.imgcaches, i))
            image["cachpath"] = *cache;
        if (const std::string* url = secondAt(work.imgurls, i))
            image["url"] = *url;
        images.append(image);
    }
    return images;
}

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

// Every id="<image id>" in the html becomes src="<image url>"; the closing
// quote is matched too, so that one id is never taken for the start of another.
std::string imagesToUrls(std::string html, const Json::Value& images)
{
    if (!images.isArray())
        return html;
    for (const Json::Value& image : images) {
        const std::string id = LwJson::Text(LwJson::Member(image, "id"));
        // An empty id would match every id attribute of the html.
        if (id.empty())
            continue;
        const std::string from = "id=\"" + id + "\"";
        const std::string to = "src=\"" + LwJson::Text(LwJson::Member(image, "url")) + "\"";
        for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size()))
            html.replace(at, from.size(), to);
    }
    return html;
}

} // namespace

std::string LwSwapDB::BuildWorkText(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    root["creatorid"] = Json::UInt{work.creatorid};
    root["version"] = work.version;
    root["from"] = work.from;
    root["title"] = work.title;
    root["sendscope"] = Json::Value(Json::arrayValue);
    for (uint32_t uid : work.sendscope) {
        Json::Value member;
        member["touid"] = Json::UInt{uid};
        root["sendscope"].append(member);
    }
    root["html"] = work.html;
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

void LwSwapDB::ParseWorkText(const std::string& text, LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    if (!JsonText::Parse(text, root) || root.empty())
        return;
    work.from = LwJson::Text(LwJson::Member(root, "from"));
    work.version = LwJson::Text(LwJson::Member(root, "version"));
    work.title = LwJson::Text(LwJson::Member(root, "title"));
    work.summary = LwJson::Text(LwJson::Member(root, "summary"));
    const auto each = [&root](const char* key, auto apply) {
        const Json::Value& list = LwJson::Member(root, key);
        if (list.isArray())
            for (const Json::Value& item : list)
                apply(item);
    };
    each("sendscope", [&](const Json::Value& member) {
        work.sendscope.push_back(LwJson::UInt32(LwJson::Member(member, "touid")));
    });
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
    work.html = imagesToUrls(LwJson::Text(LwJson::Member(root, "html")), LwJson::Member(root, "imgs"));
}
