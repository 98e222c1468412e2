/*
 * Plays a file transfer service over HTTP, with files held in memory by transid and mirrored to a
 * folder once keepIn() names one. An upload starts with /uploadQuery.do, which ties the file to
 * the connection; /upload.do then appends raw chunks to it. A download starts with
 * /downloadQuery.do for size and digest, and /download.do fetches pieces by offset. One mutex
 * guards the files and the armed faults, and each armed fault fires once.
 */
#include "testing/net/FakeFileServer.h"

#include "testing/StateFile.h"
#include "testing/TempDir.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace ovtest {
namespace {

// The most bytes one download() answer carries, 1 MiB, whatever limit the client asks for.
constexpr uint32_t kLargestPiece = 1u << 20;

HttpReply JsonReply(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    HttpReply reply = HttpReply::make(200, Json::writeString(writer, value));
    reply.headers = {{"Content-Type", "application/json"}};
    return reply;
}

// The protocol's own result travels in the body; the HTTP status stays 200 for refusals too.
HttpReply Status(int status, const std::string& msg)
{
    Json::Value value;
    value["status"] = status;
    value["msg"] = msg;
    return JsonReply(value);
}

bool ParseBody(const RecordedRequest& request, Json::Value& body)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    const std::string& text = request.body;
    // An array or a bare number is refused as well, since the callers look up members by name.
    return reader->parse(text.data(), text.data() + text.size(), &body, &errors) && body.isObject();
}

// A week from now, local time.
std::string WeekAhead()
{
    const std::time_t later = std::time(nullptr) + 7 * 24 * 3600;
    std::tm local{};
    localtime_r(&later, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

} // namespace

FakeFileServer::FakeFileServer(int port, const ConnectionGate* gate)
    : m_own(std::make_unique<FakeHttpServer>(port, gate)), m_http(m_own.get())
{
    m_expireDate = WeekAhead();
    m_http->setHandler([this](const RecordedRequest& request) { return answer(request, nullptr); });
}

// Uses a server owned elsewhere and passes requests for other paths to others. The handler holds
// this, so the object must outlive the requests that server delivers.
FakeFileServer::FakeFileServer(FakeHttpServer& server, FakeHttpServer::Handler others) : m_http(&server)
{
    m_expireDate = WeekAhead();
    m_http->setHandler([this, others](const RecordedRequest& request) { return answer(request, others); });
}

FakeFileServer::~FakeFileServer()
{
    if (m_own)
        m_own->stop();
}

int FakeFileServer::port() const
{
    return m_http->port();
}

void FakeFileServer::setPassportCheck(PassportCheck check)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_check = std::move(check);
}

// Loads the files already in the folder: a .json with name, hash and size beside a .data with the
// bytes, both named by the hex form of the transid. They replace entries in memory with the same
// id; files added before this call are not written out here.
void FakeFileServer::keepIn(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path path = entry.path();
        if (path.extension() != ".json")
            continue;
        std::string transid;
        const Json::Value meta = StateFile(path.string()).load();
        if (!meta.isObject() || !StateFile::FromHexName(path.stem().string(), transid))
            continue;
        File file;
        file.name = meta.get("name", "").asString();
        file.hash = meta.get("hash", "").asString();
        file.size = meta.get("size", 0).asUInt();
        file.data = readFile(fs::path(path).replace_extension(".data").string());
        m_files[transid] = file;
    }
}

// Call with m_mutex held. from is how many leading bytes the .data file already has: 0 rewrites
// it, anything else appends the rest, so a 40-byte chunk after 100 stored bytes writes only bytes
// 100 to 139. The .json is rewritten each time.
void FakeFileServer::store(const std::string& transid, const File& file, size_t from) const
{
    if (m_folder.empty())
        return;
    const std::string base = m_folder + "/" + StateFile::HexName(transid);
    std::ofstream data(base + ".data", std::ios::binary | (from == 0 ? std::ios::trunc : std::ios::app));
    data.write(file.data.data() + from, static_cast<std::streamsize>(file.data.size() - from));
    data.close();
    Json::Value meta;
    meta["name"] = file.name;
    meta["hash"] = file.hash;
    meta["size"] = file.size;
    StateFile(base + ".json").save(meta);
}

void FakeFileServer::dropUploadAt(uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropUploadAt = bytes;
}

void FakeFileServer::stallUploadAt(uint32_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallUploadAt = bytes;
}

void FakeFileServer::dropDownloadAt(uint32_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropDownloadAt = offset;
    // A flag of its own, because offset 0 is a valid place to drop; the upload marks use 0 for
    // off.
    m_dropDownload = true;
}

// MD5 in upper-case hex, high nibble first: byte 0x3C gives "3C", and 16 bytes give 32 characters.
std::string FakeFileServer::digestOf(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// Queues two replies in the order a client needs them: an accepted query with nothing uploaded
// yet, then a stall for the chunk that follows.
void FakeFileServer::stallUpload(FakeHttpServer& http)
{
    http.enqueue(HttpReply::make(
        200,
        R"({"status":0,"uploaded":0,"expireDate":"2030-01-02 10:00","resource":[{"host":"h","port":1}]})"));
    HttpReply stall;
    stall.stall = true;
    http.enqueue(stall);
}

void FakeFileServer::stallDownload(FakeHttpServer& http, const std::string& data)
{
    Json::Value query;
    query["status"] = 0;
    query["filename"] = "x";
    query["hashvalue"] = digestOf(data);
    query["filesize"] = static_cast<Json::UInt64>(data.size());
    query["expireDate"] = "2030-01-02 10:00";
    const HttpReply described = JsonReply(query);
    // Captured by value, since the handler outlives this call.
    http.setHandler([described](const RecordedRequest& request) {
        if (request.target == "/downloadQuery.do")
            return described;
        HttpReply stall;
        stall.stall = true;
        return stall;
    });
}

// Replaces a fault still pending. ClaimFiveGiB and NoSize wait for the next successful
// downloadQuery(), the piece faults for the next download() that passes its checks.
void FakeFileServer::failNextDownload(DownloadFault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
}

// The digest is filled in when left empty, the size is not: it must equal the data's length, or
// downloadQuery() answers -8 and download() sends nothing.
void FakeFileServer::addFile(const std::string& transid, const File& file)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    File& kept = m_files[transid] = file;
    if (kept.hash.empty() && !kept.data.empty())
        kept.hash = digestOf(kept.data);
    store(transid, kept, 0);
}

FakeFileServer::File FakeFileServer::file(const std::string& transid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.find(transid);
    return found != m_files.end() ? found->second : File();
}

// Call with m_mutex held. The check runs under that lock, so it must not call this object's
// locking methods. Without a check, a non-empty token is enough.
bool FakeFileServer::passportAccepted(const Json::Value& query) const
{
    const std::string token = query.get("token", "").asString();
    return m_check ? m_check(query.get("uid", 0).asUInt(), token) : !token.empty();
}

HttpReply FakeFileServer::answer(const RecordedRequest& request, const FakeHttpServer::Handler& others)
{
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (request.method == "POST" && path == "/uploadQuery.do")
        return uploadQuery(request);
    if (request.method == "POST" && path == "/upload.do")
        return upload(request);
    if (request.method == "POST" && path == "/downloadQuery.do")
        return downloadQuery(request);
    if (request.method == "POST" && path == "/download.do")
        return download(request);
    return others ? others(request) : HttpReply::make(404);
}

HttpReply FakeFileServer::uploadQuery(const RecordedRequest& request)
{
    Json::Value body;
    if (!ParseBody(request, body))
        return Status(-1, "not json");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!passportAccepted(body))
        return Status(-5, "passport refused");
    const std::string transid = body.get("transid", "").asString();
    if (transid.empty() || !body["filesize"].isUInt64())
        return Status(-1, "no transid or size");
    // Creates the entry on first sight; a known one with the same size and digest keeps its bytes.
    // With 300 of 1000 bytes held, the reply says uploaded 300 and the client can go on from
    // there; a different size or digest makes it 0.
    File& file = m_files[transid];
    const uint64_t size = body["filesize"].asUInt64();
    const std::string hash = body.get("hashvalue", "").asString();
    if (!file.name.empty() && (file.size != size || file.hash != hash))
        file.data.clear(); // another file under the same id starts afresh
    file.name = body.get("filename", "").asString();
    file.size = size;
    file.hash = hash;
    store(transid, file, 0);
    // Chunks carry no transid, so upload() finds its file by connection; a later query on the same
    // connection redirects them.
    m_uploadOn[request.connection] = transid;
    Json::Value reply;
    reply["status"] = 0;
    reply["msg"] = "";
    reply["uploaded"] = static_cast<Json::UInt64>(file.data.size());
    reply["hashvalue"] = hash;
    reply["expireDate"] = m_expireDate;
    Json::Value resource;
    resource["host"] = "127.0.0.1";
    resource["port"] = port();
    reply["resource"].append(resource);
    return JsonReply(reply);
}

HttpReply FakeFileServer::upload(const RecordedRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto on = m_uploadOn.find(request.connection);
    if (on == m_uploadOn.end())
        return Status(-1, "no upload query on this connection");
    File& file = m_files[on->second];
    if (request.body.empty())
        return Status(-1, "empty chunk");
    // Tested before anything is appended, so a refused chunk changes nothing: with 90 of 100 bytes
    // held, a chunk of 20 is refused whole.
    if (file.data.size() + request.body.size() > file.size)
        return Status(-1, "more than the file size");
    const size_t before = file.data.size();
    file.data += request.body;
    store(on->second, file, before);
    Json::Value reply;
    reply["status"] = 0;
    reply["uploaded"] = static_cast<Json::UInt64>(file.data.size());
    HttpReply answer = JsonReply(reply);
    // The chunk is stored before its answer is cut, so the next uploadQuery() counts it. With a
    // mark of 100 and chunks of 40, the third answer, at 120, is the one broken off.
    if (m_dropUploadAt != 0 && file.data.size() >= m_dropUploadAt) {
        m_dropUploadAt = 0;
        answer.closeMidBody = true;
    }
    if (m_stallUploadAt != 0 && file.data.size() >= m_stallUploadAt) {
        m_stallUploadAt = 0;
        answer.stall = true;
    }
    return answer;
}

HttpReply FakeFileServer::downloadQuery(const RecordedRequest& request)
{
    Json::Value body;
    if (!ParseBody(request, body))
        return Status(-1, "not json");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!passportAccepted(body))
        return Status(-5, "passport refused");
    const auto found = m_files.find(body.get("transid", "").asString());
    if (found == m_files.end())
        return Status(-4, "no such file");
    const File& file = found->second;
    if (file.data.size() != file.size)
        return Status(-8, "upload not complete");
    Json::Value reply;
    reply["status"] = 0;
    reply["filename"] = file.name;
    reply["hashvalue"] = file.hash;
    reply["filesize"] = static_cast<Json::UInt64>(file.size);
    reply["expireDate"] = m_expireDate;
    if (m_fault == DownloadFault::ClaimFiveGiB) {
        reply["filesize"] = static_cast<Json::UInt64>(5) << 30;
        m_fault = DownloadFault::None;
    } else if (m_fault == DownloadFault::NoSize) {
        reply.removeMember("filesize");
        m_fault = DownloadFault::None;
    }
    return JsonReply(reply);
}

// Checks no passport. An unknown id, an unfinished file and an offset at or past the end all get
// an empty 200; the offset test also keeps substr from throwing.
HttpReply FakeFileServer::download(const RecordedRequest& request)
{
    Json::Value body;
    if (!ParseBody(request, body))
        return HttpReply::make(400);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.find(body.get("transid", "").asString());
    const uint64_t offset = body.get("offset", 0).asUInt64();
    const uint32_t limit = std::min(body.get("limit", 0).asUInt(), kLargestPiece);
    if (found == m_files.end() || found->second.data.size() != found->second.size ||
        offset >= found->second.data.size())
        return HttpReply::make(200);
    // substr stops at the end of the data: offset 900 and limit 500 in 1000 bytes give 100. A
    // missing limit counts as 0 and gives an empty piece.
    std::string piece = found->second.data.substr(offset, limit);
    if (m_fault == DownloadFault::PieceServerError) {
        m_fault = DownloadFault::None;
        HttpReply failed = HttpReply::make(500, "<html><body>500 Internal Server Error</body></html>");
        failed.headers = {{"Content-Type", "text/html"}};
        return failed;
    }
    if (m_fault == DownloadFault::PieceWrongBody) {
        m_fault = DownloadFault::None;
        // Changes each byte but keeps the length, so the digest shows the damage and the size does
        // not.
        for (char& c : piece)
            c = static_cast<char>(c ^ 0x5A);
    }
    HttpReply reply = HttpReply::make(200, piece);
    reply.headers = {{"Content-Type", "application/octet-stream"}};
    // Fires on the first piece that starts at or after the mark: with a mark of 1000 and pieces of
    // 400, offsets 0, 400 and 800 pass and 1200 is cut.
    if (m_dropDownload && offset >= m_dropDownloadAt) {
        m_dropDownload = false;
        reply.closeMidBody = true;
    }
    return reply;
}

} // namespace ovtest
