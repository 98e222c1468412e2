/*
 * Answers the HTTP requests of the development file server. The constructor routes requests to
 * answer, which picks upload, download or update by method and path and replies 404 to the rest.
 * An upload is cut out of its multipart body and written to the folder under a new id plus a
 * checked extension; the reply is its URL, and download accepts only names of that form. The
 * update file stands apart: serveUpdate sets its name and path, and it is read afresh for each
 * request.
 */
#include "testing/devserver/DevFiles.h"

#include "testing/TempDir.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevStanza.h"

#include <algorithm>
#include <cctype>

namespace devserver {

using ovtest::HttpReply;
using ovtest::RecordedRequest;

namespace {

constexpr size_t kLargestUpload = 32u << 20;

// The file part's name and bytes of a multipart/form-data body; false when there is none.
bool FilePart(const RecordedRequest& request, std::string& fileName, std::string& data)
{
    const std::string type = request.header("Content-Type");
    const size_t at = type.find("boundary=");
    if (at == std::string::npos)
        return false;
    // 9 is the length of "boundary=". Later parameters and quotes are cut away: boundary="ab"; x=1
    // gives ab, so the delimiter looked for in the body is --ab.
    std::string boundary = type.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    boundary.erase(std::remove(boundary.begin(), boundary.end(), '"'), boundary.end());
    const std::string delimiter = "--" + boundary;
    const std::string& body = request.body;
    for (size_t part = body.find(delimiter); part != std::string::npos;) {
        // Skips the delimiter and its line break to reach the part's headers. The last delimiter
        // is followed by two hyphens instead, which end the search below.
        const size_t head = part + delimiter.size() + 2;
        const size_t headEnd = body.find("\r\n\r\n", head);
        if (body.compare(part + delimiter.size(), 2, "--") == 0 || headEnd == std::string::npos)
            return false;
        // The line break before a delimiter belongs to the delimiter, so it is searched for along
        // with it and stays out of the file's bytes.
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos)
            return false;
        const std::string headers = body.substr(head, headEnd - head);
        if (headers.find("name=\"file\"") != std::string::npos) {
            const size_t name = headers.find("filename=\"");
            if (name != std::string::npos)
                fileName = headers.substr(name + 10, headers.find('"', name + 10) - name - 10);
            data = body.substr(headEnd + 4, next - headEnd - 4);
            return true;
        }
        part = next + 2;
    }
    return false;
}

// The extension to keep of an uploaded name: up to five letters or digits, lower case.
std::string Extension(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = fileName.substr(dot + 1);
    if (ext.empty() || ext.size() > 5 ||
        !std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c); }))
        return std::string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return "." + ext;
}

// Whether a requested name is one this server made: 32 hex digits, "_big", an extension.
bool IsStoredName(const std::string& name)
{
    if (name.size() < 32 || !std::all_of(name.begin(), name.begin() + 32, [](unsigned char c) {
            return std::isdigit(c) || (c >= 'a' && c <= 'f');
        }))
        return false;
    const std::string rest = name.substr(32);
    // The x gives Extension a name before the dot. A rest such as .jpg comes back unchanged and
    // passes, while /a.jpg and .JPG come back as .jpg and fail.
    return rest.empty() || Extension("x" + rest) == rest;
}

std::string ContentType(const std::string& name)
{
    const std::string ext = Extension(name);
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png" || ext == ".gif" || ext == ".bmp")
        return "image/" + ext.substr(1);
    if (ext == ".amr")
        return "audio/amr";
    return "application/octet-stream";
}

} // namespace

DevFiles::DevFiles(ovtest::FakeHttpServer& server, std::string folder)
    : m_server(server), m_folder(std::move(folder))
{
    m_server.setRecording(false);
    // The handler keeps this, so the object must stay alive and in place for as long as the server
    // answers requests.
    m_server.setHandler([this](const RecordedRequest& request) { return answer(request); });
}

HttpReply DevFiles::answer(const RecordedRequest& request)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (request.method == "POST" && path == "/upload/upload.do")
        return upload(request);
    if (request.method == "GET" && path.compare(0, 7, "/files/") == 0)
        return download(path.substr(7));
    // Until serveUpdate is called the name is empty, and this check keeps the bare path /update/
    // from matching.
    if (!m_updateName.empty() && path == "/update/" + m_updateName)
        return update(request.method);
    return HttpReply::make(404);
}

HttpReply DevFiles::upload(const RecordedRequest& request)
{
    std::string fileName;
    std::string data;
    // exchange reads and clears the flag in one step, so a single upload fails even when several
    // arrive together.
    if (m_failUploads.exchange(0) != 0)
        return HttpReply::make(500);
    if (request.body.size() > kLargestUpload)
        return HttpReply::make(413);
    if (!FilePart(request, fileName, data))
        return HttpReply::make(400, "no file part");
    std::string name = NewId() + Extension(fileName);
    // IsStoredName accepts lower-case letters only, so a name stored in upper case could not be
    // downloaded again.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    ovtest::writeFile(m_folder + "/" + name, data);
    Log("file stored: " + name + " (" + std::to_string(data.size()) + " bytes)");
    return HttpReply::make(200, m_server.url("/files/" + name));
}

HttpReply DevFiles::download(const std::string& requested)
{
    std::string name = requested;
    const size_t big = name.find("_big");
    // The large variant is the same stored file: _big is removed when it directly follows the 32
    // digits, and the extension behind it stays.
    if (big == 32)
        name.erase(big, 4);
    if (!IsStoredName(name) || !ovtest::fileExists(m_folder + "/" + name))
        return HttpReply::make(404);
    HttpReply reply = HttpReply::make(200, ovtest::readFile(m_folder + "/" + name));
    reply.headers = {{"Content-Type", ContentType(name)}};
    return reply;
}

// The updater asks for the size first (HEAD), then downloads (GET).
HttpReply DevFiles::update(const std::string& method)
{
    const std::string data = ovtest::readFile(m_updatePath);
    if (method == "GET")
        return HttpReply::make(200, data);
    if (method != "HEAD")
        return HttpReply::make(405);
    HttpReply reply = HttpReply::make(200);
    // States the size a GET would deliver, although this reply has no body.
    reply.headers.emplace_back("Content-Length", std::to_string(data.size()));
    return reply;
}

void DevFiles::serveUpdate(const std::string& name, const std::string& path)
{
    m_updateName = name;
    m_updatePath = path;
}

} // namespace devserver
