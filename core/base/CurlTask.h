#pragma once

#include "core/base/ThreadTask.h"

#include <memory>
#include <string>

class CurlHttpClient;

// One HTTP request (POST, upload or download) run on the task pool; a failure
// is logged. Derived tasks run it first, then use the reply or the file.
class CurlTask : public ThreadTask {
public:
    enum Mode { MODE_NONE = 0, MODE_POST = 1, MODE_UPLOAD = 2, MODE_DOWNLOAD = 3 };

    CurlTask();
    ~CurlTask() override;

    bool Run() override;
    void Release() override;

    void SetPost(const std::string& data, const std::string& url);
    void SetUpload(const std::string& path, const std::string& url);
    void SetDownload(const std::string& path, const std::string& url);

    const std::string& FilePath() const { return m_filePath; }
    const std::string& ReplyText() const { return m_reply; }
    // libcurl's code of the last transfer (0 success), or a local failure code.
    int LastCode() const;
    // The HTTP status of the last transfer; 0 when none was received.
    long HttpStatus() const;

private:
    std::string FailureText() const;

    std::unique_ptr<CurlHttpClient> m_client;
    Mode m_mode = MODE_NONE;
    std::string m_postData;
    std::string m_filePath;
    std::string m_reply;
};
