/*
 * Carries one HTTP request from its setter to its logged outcome. A setter picks the mode and
 * stores the body or path, Run hands these to the owned client, and FailureText builds the log
 * line from the same fields. A setter must therefore come before Run; a later setter replaces the
 * mode and URL.
 */
#include "core/base/CurlTask.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/SecretMask.h"

CurlTask::CurlTask() : m_client(std::make_unique<CurlHttpClient>()) {}

// Defined here because the header just declares CurlHttpClient, and unique_ptr needs the full type
// to delete it.
CurlTask::~CurlTask() = default;

void CurlTask::Release()
{
    // The task must come from new, and nothing may touch it after this call.
    delete this;
}

void CurlTask::SetPost(const std::string& data, const std::string& url)
{
    m_mode = MODE_POST;
    m_postData = data;
    m_client->url = url;
}

void CurlTask::SetUpload(const std::string& path, const std::string& url)
{
    m_mode = MODE_UPLOAD;
    m_filePath = path;
    m_client->url = url;
}

void CurlTask::SetDownload(const std::string& path, const std::string& url)
{
    m_mode = MODE_DOWNLOAD;
    m_filePath = path;
    m_client->url = url;
}

bool CurlTask::Run()
{
    switch (m_mode) {
    case MODE_POST:
        m_client->Post(m_postData, &m_reply);
        break;
    case MODE_UPLOAD:
        m_client->UploadFile(&m_reply, m_filePath);
        break;
    case MODE_DOWNLOAD:
        // A download leaves m_reply as it was; its result is the file.
        m_client->DownloadFile(m_filePath);
        break;
    case MODE_NONE:
        break;
    }
    // With no setter called, this tests the code the client started with.
    if (m_client->lastCode == 0)
        return true;
    LogWriter::WriteError(FailureText());
    return false;
}

int CurlTask::LastCode() const
{
    return m_client->lastCode;
}

long CurlTask::HttpStatus() const
{
    return m_client->httpStatus;
}

std::string CurlTask::FailureText() const
{
    std::string text = "curl task failed, curl error code: " + std::to_string(m_client->lastCode);
    // Requests and replies may carry password digests, SMS codes and tokens.
    switch (m_mode) {
    case MODE_POST:
        text += "\nPOST, data: " + MaskSecrets(m_postData) + ", recv: " + MaskSecrets(m_reply);
        break;
    case MODE_UPLOAD:
        text += "\nUPLOAD, path: " + m_filePath + ", recv: " + MaskSecrets(m_reply);
        break;
    case MODE_DOWNLOAD:
        text += "\nDOWNLOAD, path: " + m_filePath + ", url: " + MaskSecrets(m_client->url);
        break;
    case MODE_NONE:
        break;
    }
    return text;
}
