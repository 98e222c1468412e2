// The work-item manager's content conversions: stored content documents into
// the GUI's fields, remote images into files of the account's cache folder.
#include "core/client/LwBusiness.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/JsonText.h"
#include "core/base/ThreadPoolV2.h"
#include "core/client/LwImageTasks.h"
#include "core/db/OrvanDataModel.h"
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"
#include "core/litework/LwContentHtml.h"

#include "common/util/OHelperFile.h"

#include <json/json.h>

#include <exception>
#include <memory>

namespace {

// The one content version the work conversions accept, compared as exact text: "1.0.1" or a
// missing version stops them early. Replies are converted without this check.
const char kVersion[] = "1.0.0";
const int kImageTimeoutMs = 60000;
const int kImageConnectTimeoutMs = 3000;
// 20 shifted left by 20 bits is 20 * 1,048,576 = 20,971,520 bytes, the limit for one image.
const long long kImageMaxBytes = 20LL << 20;

// The content document, or false when the text is no JSON or an empty value.
bool parseContent(const std::string& text, Json::Value& root)
{
    return JsonText::Parse(text, root) && !root.empty();
}

// Yields an empty string for a missing field or one of another type. The object test comes first
// because jsoncpp's const operator[] may only be used on an object or null, and array elements
// here can be anything.
std::string textOf(const Json::Value& object, const char* name)
{
    if (!object.isObject())
        return std::string();
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

// Accepts a number or its text form, so 42 and "42" both give 42. Text that is no number, or is
// too large for 64 bits, makes stoll throw and ends as 0, as does a missing field.
int64_t numberOf(const Json::Value& object, const char* name)
{
    if (!object.isObject())
        return 0;
    const Json::Value& value = object[name];
    if (value.isInt64())
        return value.asInt64();
    if (value.isString()) {
        try {
            return std::stoll(value.asString());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

// Returns a reference, so the result may point into the given object and must not outlive it. The
// fallback is static for the same reason: a local empty array would be gone before the caller's
// loop began.
const Json::Value& arrayOf(const Json::Value& object, const char* name)
{
    static const Json::Value empty(Json::arrayValue);
    if (!object.isObject())
        return empty;
    const Json::Value& value = object[name];
    return value.isArray() ? value : empty;
}

// Appends without clearing, so records already in the list stay. Each element of "files" adds one
// record, with blank text and zero numbers for the fields it lacks.
void readFiles(const Json::Value& root, std::vector<Orvan::FileInfo>& files)
{
    for (const Json::Value& f : arrayOf(root, "files")) {
        Orvan::FileInfo info;
        info.file_name = textOf(f, "name");
        info.file_size = numberOf(f, "size");
        info.trans_id = textOf(f, "fid");
        info.file_md5 = textOf(f, "hash");
        info.server_expires = numberOf(f, "expires");
        files.push_back(info);
    }
}

} // namespace

void LwBusiness::DealUrl2FileNameWithoutExt(const std::string& url, std::string& name)
{
    name = LwContentHtml::CacheNameOfUrl(url);
}

// Maps a URL to its file in the account's cache folder without creating or fetching it. An empty
// result means there is no usable name or no data model, and callers must test for it.
std::string LwBusiness::GetImgCacheFilePath(const std::string& url)
{
    const std::string name = LwContentHtml::CacheNameOfUrl(url);
    // A name from the network stays a file of the cache folder.
    if (name.empty() || name == "." || name == "..")
        return std::string();
    OrvanDataModel* model = DataModel();
    return model ? model->GetCacheFilePath(name) : std::string();
}

bool LwBusiness::DownBigImg(const std::string& url, const std::string& path)
{
    if (url.find('.') == std::string::npos || path.empty())
        return false;
    // The body's author chose the address, and every reader's client asks for
    // it: only pictures of the file server, where work pictures are uploaded.
    if (!CurlHttpClient::SameOrigin(url, FileServerUrl()))
        return false;
    CurlHttpClient http;
    http.url = url;
    http.timeoutMs = kImageTimeoutMs;
    http.connectTimeoutMs = kImageConnectTimeoutMs;
    http.maxBytes = kImageMaxBytes;
    // The origin check above covers only this URL; following a redirect could lead the request to
    // another server.
    http.followRedirects = false;
    return http.DownloadFile(path);
}

void LwBusiness::HandleLwData(std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    for (LWCORE::LW_ARTICLE_DATA& work : works)
        Content2ModelData(work);
}

// Fills the list entry's fields but leaves work.html as the stored document, so the detail
// conversion can still parse it later. Version and origin are set even when the version does not
// match; summary and image are not.
void LwBusiness::Content2ModelData(LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    if (!parseContent(work.html, root))
        return;
    work.version = textOf(root, "version");
    work.from = textOf(root, "from");
    if (work.version != kVersion)
        return;
    work.summary = textOf(root, "summary");
    const std::string url = LwContentHtml::FirstImageUrl(textOf(root, "html"), work.from);
    if (url.empty())
        return;
    const std::string path = GetImgCacheFilePath(url);
    // A cached picture is attached at once, as a pair with an empty first part. Otherwise the
    // entry goes back without an image and a pool task takes over the download.
    if (!path.empty() && OHelper::IsFileExist(path))
        work.imgs.emplace_back(std::string(), path);
    else
        ThreadPoolV2::Instance().AddTask(new DownloadWorkFirstImgTask(work.workid, this, url, path));
}

void LwBusiness::DbData2UiData(LWCORE::LW_ARTICLE_DATA& work)
{
    ConvertDetail(work, false);
}

void LwBusiness::DbData2UiDataSync(LWCORE::LW_ARTICLE_DATA& work)
{
    ConvertDetail(work, true);
}

// Replaces the document in work.html with the HTML taken out of it, so it is meant to run once per
// loaded record; faces and files are appended. On a version mismatch work.html keeps the raw
// document.
void LwBusiness::ConvertDetail(LWCORE::LW_ARTICLE_DATA& work, bool sync)
{
    Json::Value root;
    if (!parseContent(work.html, root))
        return;
    work.version = textOf(root, "version");
    if (work.version != kVersion)
        return;
    for (const Json::Value& face : arrayOf(root, "faces"))
        work.faces.emplace_back(textOf(face, "id"), textOf(face, "name"));
    readFiles(root, work.files);
    std::string html = textOf(root, "html");
    work.from = textOf(root, "from");
    RewriteImages(html, work.from, work.workid, sync);
    work.html = html;
}

// The sink is called with an image URL and answers with the local path. Files already cached are
// reused, so works showing the same URL share one download. With sync false the path is returned
// before the file exists, as the pool fetches it later.
void LwBusiness::RewriteImages(std::string& html, const std::string& from, int64_t workid, bool sync)
{
    const LwContentHtml::ImageSink sink = [this, workid, sync](const std::string& url) {
        const std::string path = GetImgCacheFilePath(url);
        if (path.empty() || OHelper::IsFileExist(path))
            return path;
        if (sync)
            DownBigImg(url, path);
        else
            ThreadPoolV2::Instance().AddTask(new DownloadWorkImgTask(workid, this, url, path));
        return path;
    };
    // The origin selects the rewriter, as the two kinds of markup are handled separately. Any
    // other origin, such as an empty one, leaves the HTML unchanged and fetches nothing.
    if (from == "pc")
        LwContentHtml::RewritePcImages(html, sink);
    else if ((from == "Android" || from == "iOS") && html.find("<img src=") != std::string::npos)
        LwContentHtml::RewriteMobileImages(html, sink);
}

// Tests the record's version field, not the document's, so the caller must have filled it
// beforehand, as Content2ModelData does. work.html must still be the stored document, which it no
// longer is after ConvertDetail.
void LwBusiness::WhenPullResDownloadWorkImgs(const LWCORE::LW_ARTICLE_DATA& work)
{
    Json::Value root;
    if (!parseContent(work.html, root) || work.version != kVersion)
        return;
    const std::string html = textOf(root, "html");
    const std::string from = textOf(root, "from");
    if (from == "pc")
        DownloadPcHtmlImgs(html);
    else if (from == "Android")
        DownloadAndroidHtmlImgs(html);
    else if (from == "iOS")
        DownloadIOSHtmlImgs(html);
}

void LwBusiness::DownloadPcHtmlImgs(const std::string& html)
{
    // Only the downloads made during the rewrite are wanted, so a copy is rewritten and dropped.
    // Work id 0 has no effect, because with sync true no task is created to carry it.
    std::string copy = html;
    RewriteImages(copy, "pc", 0, true);
}

void LwBusiness::DownloadAndroidHtmlImgs(const std::string& html)
{
    std::string copy = html;
    RewriteImages(copy, "Android", 0, true);
}

void LwBusiness::DownloadIOSHtmlImgs(const std::string& html)
{
    std::string copy = html;
    RewriteImages(copy, "iOS", 0, true);
}

void LwBusiness::NotifyFirstImage(int64_t workid, const std::string& path)
{
    auto* event = new LiteWorkFirstImgDownOkEvent();
    event->workid = workid;
    event->path = path;
    NotifyEvent(event);
}

// Converts in place and in order. With three replies of which the second is plain text, the first
// is converted and the second and third stay as stored.
void LwBusiness::DbReplyData2UiData(std::vector<LWCORE::LW_REPLY_DATA>& replies)
{
    for (LWCORE::LW_REPLY_DATA& reply : replies) {
        Json::Value root;
        // The first reply that is no content document ends the conversion.
        if (!parseContent(reply.html, root))
            return;
        readFiles(root, reply.files);
        for (const Json::Value& image : arrayOf(root, "imgs"))
            reply.imgs.push_back(textOf(image, "url"));
        // Mentions are keyed by uid: a repeated uid keeps the last name, and an entry without a
        // readable uid lands under key 0.
        for (const Json::Value& at : arrayOf(root, "ats"))
            reply.ats[static_cast<uint32_t>(numberOf(at, "uid"))] = textOf(at, "name");
        // Overwrites the document with its own HTML part; root is a parsed copy, so "from" can
        // still be read afterwards.
        reply.html = textOf(root, "html");
        reply.from = textOf(root, "from");
    }
}
