/*
 * Turns each kind of chat content into stanza parts and back. Building starts from the common
 * stanza of IMDataMsg, often with a file element that takes the content as attributes; if no
 * stanza can be built, null is passed on. Parsing runs the base parse first and returns its
 * failure, while content that is not to be read still gives true and leaves the content fields
 * alone. The two card records share their file handling, and so do image and voice.
 */
#include "core/im/IMMsgRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/IMJid.h"
#include "core/im/RecordText_p.h"
#include "core/im/StanzaText.h"

namespace {

// Goes out as the body of each HTML message and tells readers on old clients to upgrade. Parsing
// does not read it back.
const char kHtmlFallback[] = "您收到一条公告，旧版Orvan不支持显示，请升级至新版Orvan查看。";

// Splits an image URL into its path and the thumbnail size of its query.
void splitImageUrl(const std::string& url, std::string& path, std::string& thumbnail)
{
    // The last "?" splits the text: "/a/b.jpg?size=200" gives the path "/a/b.jpg" and the
    // thumbnail "200". Without a "?" the whole URL is the path and thumbnail keeps its value.
    size_t query = url.rfind('?');
    if (query == std::string::npos) {
        path = url;
        return;
    }
    path = url.substr(0, query);
    // The value after the last "=" counts, so "?w=100&h=200" yields "200". If the last "=" stands
    // before the "?", it belongs to the path and is ignored.
    size_t eq = url.rfind('=');
    if (eq != std::string::npos && eq > query)
        thumbnail = url.substr(eq + 1);
}

// Name, thumbnail size (when there is one), URL, size and one more number of
// an image or a voice clip.
void writeMedia(CppStanza& file, const std::string& name, const std::string& thumbnail, const std::string& url,
                int32_t size, const char* extra, int32_t extraValue)
{
    file.SetAttribute("name", name);
    if (!thumbnail.empty())
        file.SetAttribute("thumbnail_size", thumbnail);
    file.SetAttribute("url", url);
    file.SetAttribute("size", Int2Str(size));
    file.SetAttribute(extra, Int2Str(extraValue));
}

void readMedia(const CppStanza& file, std::string& name, std::string& url, int32_t& size, const char* extra,
               int32_t& extraValue)
{
    readAttr(file, "name", name);
    readAttr(file, "url", url);
    if (const char* value = file.GetAttribute("size"))
        size = Str2Int(value);
    if (const char* value = file.GetAttribute(extra))
        extraValue = Str2Int(value);
}

} // namespace

IMTextMsgData::IMTextMsgData() : IMDataMsg(1)
{
    mime = "text/plain";
}

std::unique_ptr<CppStanza> IMTextMsgData::BuildStanza()
{
    auto stanza = IMDataMsg::BuildStanza();
    if (stanza)
        stanza->AddTextChild("body", body);
    return stanza;
}

bool IMTextMsgData::ParseStanza(CppStanza* stanza)
{
    if (!IMDataMsg::ParseStanza(stanza))
        return false;
    // The body is read only from a stanza that carries message content; otherwise it stays as it
    // was and the parse still succeeds.
    if (IsMessagePayload(stanza))
        body = stanza->GetChildText("body");
    return true;
}

IMEmotionMsgData::IMEmotionMsgData() : IMDataMsg(2)
{
    mime = "emotion/*";
}

std::unique_ptr<CppStanza> IMEmotionMsgData::BuildStanza()
{
    std::unique_ptr<CppStanza> file;
    auto stanza = BuildWithFile("emotion/prset", file);
    // file is null whenever the stanza is null, so this one test covers both cases.
    if (file) {
        file->SetAttribute("name", emotionName);
        file->SetAttribute("url", url);
    }
    return stanza;
}

bool IMEmotionMsgData::ParseStanza(CppStanza* stanza)
{
    std::unique_ptr<CppStanza> file;
    if (!ParseWithFile(stanza, file))
        return false;
    if (file) {
        readAttr(*file, "name", emotionName);
        readAttr(*file, "url", url);
    }
    return true;
}

IMUserCardData::IMUserCardData() : IMUserCardData(3, "vcard/common") {}

// Lets the organisation card reuse this class with its own subtype and kind. Both cards set the
// same mime, so the kind written on the file element is what CreateMsgDataByMime uses to tell them
// apart.
IMUserCardData::IMUserCardData(int32_t subType, const char* cardKind)
    : IMDataMsg(subType), m_cardKind(cardKind)
{
    mime = "text/vcard";
}

// Hands back two things: the whole message through stanza and its file element as the result, so
// that a derived card can add attributes before the message is returned. The result is null
// without a file element, even if stanza itself is set.
std::unique_ptr<CppStanza> IMUserCardData::BuildCard(std::unique_ptr<CppStanza>& stanza)
{
    std::unique_ptr<CppStanza> file;
    stanza = BuildWithFile(m_cardKind, file);
    if (!file)
        return nullptr;
    file->SetAttribute("name", userName);
    file->SetAttribute("uid", IntToString(uid));
    file->SetAttribute("mobile", mobile);
    file->SetAttribute("sex", Int2Str(sex));
    file->SetAttribute("signature", signature);
    file->SetAttribute("url", url);
    return file;
}

std::unique_ptr<CppStanza> IMUserCardData::BuildStanza()
{
    std::unique_ptr<CppStanza> stanza;
    BuildCard(stanza);
    return stanza;
}

// ok reports the common parse, and the returned element whether there is content to read. They can
// differ: ok may be true with a null result, so callers return ok and do not take the pointer as
// the sign of success.
std::unique_ptr<CppStanza> IMUserCardData::ParseCard(CppStanza* stanza, bool& ok)
{
    std::unique_ptr<CppStanza> file;
    ok = ParseWithFile(stanza, file);
    if (!file)
        return nullptr;
    readAttr(*file, "name", userName);
    if (const char* value = file->GetAttribute("uid"))
        uid = Str2UInt(value);
    readAttr(*file, "mobile", mobile);
    if (const char* value = file->GetAttribute("sex"))
        sex = Str2Int(value);
    readAttr(*file, "signature", signature);
    readAttr(*file, "url", url);
    return file;
}

bool IMUserCardData::ParseStanza(CppStanza* stanza)
{
    bool ok = false;
    ParseCard(stanza, ok);
    return ok;
}

IMOrgCardData::IMOrgCardData() : IMUserCardData(4, "vcard/org") {}

std::unique_ptr<CppStanza> IMOrgCardData::BuildStanza()
{
    std::unique_ptr<CppStanza> stanza;
    auto file = BuildCard(stanza);
    if (!file)
        return stanza;
    file->SetAttribute("tel", tel);
    file->SetAttribute("position", position);
    file->SetAttribute("email", email);
    file->SetAttribute("isInvite", BoolToText(isInvite));
    file->SetAttribute("isRegister", BoolToText(isRegister));
    file->SetAttribute("org_name", org_name);
    file->SetAttribute("org_info", org_info);
    file->SetAttribute("custom_data", custom_data);
    return stanza;
}

bool IMOrgCardData::ParseStanza(CppStanza* stanza)
{
    bool ok = false;
    auto file = ParseCard(stanza, ok);
    if (!file)
        return ok;
    readAttr(*file, "tel", tel);
    readAttr(*file, "position", position);
    readAttr(*file, "email", email);
    // Unlike uid and sex in ParseCard, both flags are assigned even when their attribute is
    // missing.
    isInvite = TextIsTrue(file->GetAttribute("isInvite"));
    isRegister = TextIsTrue(file->GetAttribute("isRegister"));
    readAttr(*file, "org_name", org_name);
    readAttr(*file, "org_info", org_info);
    readAttr(*file, "custom_data", custom_data);
    return ok;
}

IMFileData::IMFileData() : IMDataMsg(5)
{
    mime = "common/file";
}

std::unique_ptr<CppStanza> IMFileData::BuildStanza()
{
    std::unique_ptr<CppStanza> node;
    auto stanza = BuildWithFile("common/file", node);
    if (node) {
        node->SetAttribute("name", file.name);
        node->SetAttribute("file-id", file.fileId);
        node->SetAttribute("file-hash", file.hash);
        // Size goes through the signed 64-bit conversion and expires through the unsigned one;
        // ParseStanza uses the matching pair.
        node->SetAttribute("size", Int64ToString(file.size));
        node->SetAttribute("expires", UInt64ToString(file.expires));
    }
    return stanza;
}

bool IMFileData::ParseStanza(CppStanza* stanza)
{
    std::unique_ptr<CppStanza> node;
    if (!ParseWithFile(stanza, node))
        return false;
    if (node) {
        readAttr(*node, "name", file.name);
        readAttr(*node, "file-id", file.fileId);
        readAttr(*node, "file-hash", file.hash);
        if (const char* value = node->GetAttribute("size"))
            file.size = StringToInt64(value);
        if (const char* value = node->GetAttribute("expires"))
            file.expires = StringToUInt64(value);
    }
    return true;
}

IMImageData::IMImageData() : IMDataMsg(6)
{
    mime = "image/*";
}

std::unique_ptr<CppStanza> IMImageData::BuildStanza()
{
    std::unique_ptr<CppStanza> file;
    auto stanza = BuildWithFile("image/jpeg", file);
    if (file) {
        // The query is cut from the URL that is sent, and its thumbnail value travels as an
        // attribute of its own. The url member is not changed.
        std::string path;
        std::string thumbnail;
        splitImageUrl(url, path, thumbnail);
        writeMedia(*file, fileName, thumbnail, path, size, "isOriginal", isOriginal);
    }
    return stanza;
}

bool IMImageData::ParseStanza(CppStanza* stanza)
{
    std::unique_ptr<CppStanza> file;
    if (!ParseWithFile(stanza, file))
        return false;
    if (file)
        readMedia(*file, fileName, url, size, "isOriginal", isOriginal);
    return true;
}

IMAudioData::IMAudioData() : IMDataMsg(7)
{
    mime = "audio/*";
}

std::unique_ptr<CppStanza> IMAudioData::BuildStanza()
{
    std::unique_ptr<CppStanza> file;
    auto stanza = BuildWithFile("audio/jpeg", file);
    // The empty thumbnail leaves the thumbnail_size attribute out, and the URL is sent whole,
    // query included.
    if (file)
        writeMedia(*file, fileName, std::string(), url, size, "duration", duration);
    return stanza;
}

bool IMAudioData::ParseStanza(CppStanza* stanza)
{
    std::unique_ptr<CppStanza> file;
    if (!ParseWithFile(stanza, file))
        return false;
    if (file)
        readMedia(*file, fileName, url, size, "duration", duration);
    return true;
}

IMHtmlMsgData::IMHtmlMsgData() : IMDataMsg(8)
{
    mime = "text/html";
}

std::unique_ptr<CppStanza> IMHtmlMsgData::BuildStanza()
{
    // Here "file" is a child whose text is the member of that name, not an element with
    // attributes, so BuildWithFile does not fit.
    auto stanza = IMDataMsg::BuildStanza();
    if (!stanza)
        return nullptr;
    stanza->AddTextChild("body", kHtmlFallback);
    stanza->AddTextChild("title", title);
    stanza->AddTextChild("file", file);
    if (forwardSource != 0) {
        if (auto forward = stanza->AddChild("forward")) {
            forward->AddTextChild("source", UidToJid(forwardSource));
            forward->AddTextChild("name", forwardName);
        }
    }
    return stanza;
}

bool IMHtmlMsgData::ParseStanza(CppStanza* stanza)
{
    if (!IMDataMsg::ParseStanza(stanza))
        return false;
    if (IsMessagePayload(stanza))
        file = stanza->GetChildText("file");
    return true;
}

IMP2PFTDoneSyncData::IMP2PFTDoneSyncData() : IMDataMsg(9)
{
    // CreateMsgDataByMime has no branch for this mime, so a message carrying it gets no record
    // there.
    mime = "common/notice";
}

std::unique_ptr<CppStanza> IMP2PFTDoneSyncData::BuildStanza()
{
    auto stanza = IMDataMsg::BuildStanza();
    if (!stanza)
        return nullptr;
    // Replaces the type the base wrote. The type-dependent children were already chosen by the
    // type field, not by this value.
    stanza->SetType("chat");
    // Folder and file name are joined without a separator: folderName "a/" and fileName "b.txt"
    // read "a/b.txt".
    stanza->AddTextChild("body", "文件:\"" + folderName + fileName + "\"已在PC端接发完毕。");
    if (auto folder = stanza->AddChild("folder")) {
        folder->SetAttribute("name", folderName);
        folder->SetAttribute("size", Int64ToString(folderSize));
    }
    if (auto file = stanza->AddChild("file")) {
        file->SetAttribute("name", fileName);
        file->SetAttribute("size", Int64ToString(fileSize));
    }
    stanza->AddTextChild("sendername", syncSenderName);
    return stanza;
}

bool IMP2PFTDoneSyncData::ParseStanza(CppStanza* stanza)
{
    // Calls IMData directly and skips the IMDataMsg parse, so "ack" is not refused here and fields
    // such as echo, sender and timestamp are not filled from the stanza.
    if (!IMData::ParseStanza(stanza))
        return false;
    // A stanza with an error counts as parsed, but the content fields keep their values.
    if (errorCode != 0)
        return true;
    if (auto folder = stanza->GetChild("folder")) {
        folderName = FirstToken(folder->AttributeText("name"));
        folderSize = StringToInt64(folder->AttributeText("size"));
    }
    if (auto file = stanza->GetChild("file")) {
        fileName = FirstToken(file->AttributeText("name"));
        fileSize = StringToInt64(file->AttributeText("size"));
    }
    syncSenderName = stanza->GetChildText("sendername");
    body = stanza->GetChildText("body");
    return true;
}

IMReminderMsgData::IMReminderMsgData() : IMDataMsg(10000)
{
    mime = "common/reminder";
}

std::unique_ptr<CppStanza> IMReminderMsgData::BuildStanza()
{
    auto stanza = IMDataMsg::BuildStanza();
    if (stanza)
        stanza->AddTextChild("body", body);
    return stanza;
}

bool IMReminderMsgData::ParseStanza(CppStanza* stanza)
{
    if (!IMDataMsg::ParseStanza(stanza))
        return false;
    // As with text messages, success does not mean that body was filled.
    if (IsMessagePayload(stanza))
        body = stanza->GetChildText("body");
    return true;
}
