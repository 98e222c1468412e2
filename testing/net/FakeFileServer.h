#pragma once

#include "testing/net/FakeHttpServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Json {
class Value;
}

namespace ovtest {

// A loopback offline-file server: "/uploadQuery.do" opens (or resumes) a
// transaction on its connection, "/upload.do" appends the chunks sent after it
// on that connection, "/downloadQuery.do" describes a complete file and
// "/download.do" gives its bytes from an offset, at most "limit" of them.
// Statuses: -1 protocol error, -4 no such file, -5 passport refused, -8 upload
// not complete. Files are kept in memory, and in a folder when given one.
class FakeFileServer {
public:
    struct File {
        std::string name;
        std::string hash;
        uint64_t size = 0;
        std::string data;
    };

    // What the next download of any file meets, once: a piece answered with
    // 500 and an error page; a piece of the right length with other bytes;
    // a query that claims 5 GiB; a query without "filesize".
    enum class DownloadFault { None, PieceServerError, PieceWrongBody, ClaimFiveGiB, NoSize };

    // Upper-case hexadecimal MD5 of the bytes.
    static std::string digestOf(const std::string& data);
    // Scripts a server of its own to hold a transfer: an upload's query is
    // answered (nothing held yet) and its first chunk never is; a
    // download's query describes the file and no piece is ever sent.
    static void stallUpload(FakeHttpServer& http);
    static void stallDownload(FakeHttpServer& http, const std::string& data);

    // On a server of its own, on that loopback port (0: any); throws when it
    // is taken. With a gate, serves once it opens (LoopbackAcceptor).
    explicit FakeFileServer(int port = 0, const ConnectionGate* gate = nullptr);
    // On a shared server: requests outside the protocol go to others.
    FakeFileServer(FakeHttpServer& server, FakeHttpServer::Handler others);
    ~FakeFileServer();

    int port() const;
    FakeHttpServer& http() { return *m_http; }

    // Whether a query's uid and passport token are accepted; while unset,
    // any non-empty token is.
    using PassportCheck = std::function<bool(uint32_t uid, const std::string& token)>;
    void setPassportCheck(PassportCheck check);
    // Keeps the files in that folder from now on, and takes those kept there before.
    void keepIn(const std::string& folder);
    // The connection drops, without an answer, once a chunk brings an upload
    // to at least that many bytes (the chunk is kept); once.
    void dropUploadAt(uint32_t bytes);
    // The same chunk is never answered: the upload hangs there; once.
    void stallUploadAt(uint32_t bytes);
    // The connection drops in the middle of the answer to a piece asked at
    // that offset or beyond; once.
    void dropDownloadAt(uint32_t offset);
    void failNextDownload(DownloadFault fault);
    // A complete file the server holds under that transaction id; without a
    // hash it gets its data's digest, as its uploader would have sent.
    void addFile(const std::string& transid, const File& file);
    // The transaction's file as received so far (empty name when unknown).
    File file(const std::string& transid) const;
    // "year-month-day hour:minute" that every reply carries.
    std::string expireDate() const { return m_expireDate; }

private:
    HttpReply answer(const RecordedRequest& request, const FakeHttpServer::Handler& others);
    HttpReply uploadQuery(const RecordedRequest& request);
    HttpReply upload(const RecordedRequest& request);
    HttpReply downloadQuery(const RecordedRequest& request);
    HttpReply download(const RecordedRequest& request);
    bool passportAccepted(const Json::Value& query) const;
    // Writes the file's description and, from `from` on, its bytes to the folder.
    void store(const std::string& transid, const File& file, size_t from) const;

    std::unique_ptr<FakeHttpServer> m_own;
    FakeHttpServer* m_http;
    mutable std::mutex m_mutex;
    std::map<std::string, File> m_files;
    std::map<int, std::string> m_uploadOn; // connection to its transaction
    PassportCheck m_check;
    uint32_t m_dropUploadAt = 0;
    uint32_t m_stallUploadAt = 0;
    uint32_t m_dropDownloadAt = 0;
    bool m_dropDownload = false;
    DownloadFault m_fault = DownloadFault::None;
    std::string m_expireDate;
    std::string m_folder;
};

} // namespace ovtest
