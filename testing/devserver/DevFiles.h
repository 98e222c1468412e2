#pragma once

#include "testing/net/FakeHttpServer.h"

#include <atomic>
#include <string>

namespace devserver {

// The file server of the development stack: image, voice and avatar uploads to
// "/upload/upload.do" are stored under names it makes itself in a folder, and
// served back (also as their "_big" variant) from "/files/<name>".
class DevFiles {
public:
    DevFiles(ovtest::FakeHttpServer& server, std::string folder);

    // The next upload is refused (HTTP 500) and stores nothing.
    void failNextUpload() { m_failUploads = 1; }
    // Serves that file as "/update/<name>".
    void serveUpdate(const std::string& name, const std::string& path);
    // The URL of a path on this server.
    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    ovtest::HttpReply answer(const ovtest::RecordedRequest& request);
    ovtest::HttpReply upload(const ovtest::RecordedRequest& request);
    ovtest::HttpReply download(const std::string& name);
    ovtest::HttpReply update(const std::string& method);

    ovtest::FakeHttpServer& m_server;
    std::string m_folder;
    std::atomic<int> m_failUploads{0};
    std::string m_updateName;
    std::string m_updatePath;
};

} // namespace devserver
