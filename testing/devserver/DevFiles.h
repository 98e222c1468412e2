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

private:
    ovtest::HttpReply answer(const ovtest::RecordedRequest& request);
    ovtest::HttpReply upload(const ovtest::RecordedRequest& request);
    ovtest::HttpReply download(const std::string& name);

    ovtest::FakeHttpServer& m_server;
    std::string m_folder;
    std::atomic<int> m_failUploads{0};
};

} // namespace devserver
