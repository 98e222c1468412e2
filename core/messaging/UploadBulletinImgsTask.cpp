/*
 * Uploads a bulletin's images one after another, raising a progress event for each, then hands the
 * message and the collected urls to the manager, even when an upload failed. The task owns the
 * message data until that handover; the destructor frees it if Run never got so far.
 */
#include "core/messaging/UploadBulletinImgsTask.h"

#include "common/util/OHelperFile.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/ImagesUploadReportEvent.h"

UploadBulletinImgsTask::UploadBulletinImgsTask(IMBusinessMngr* mngr, IMHtmlMsgData* data,
                                               const std::string& url, const Orvan::BulletinMsgDetail& detail)
    : m_mngr(mngr), m_data(data), m_url(url), m_detail(detail)
{}

UploadBulletinImgsTask::~UploadBulletinImgsTask()
{
    delete m_data;
}

void UploadBulletinImgsTask::Release()
{
    delete this;
}

bool UploadBulletinImgsTask::UploadImage(size_t index)
{
    const auto& image = m_detail.img_paths[index];
    const std::string copy = m_mngr->ImagePath(image.first, OHelper::GetFileExt(image.second));
    // An empty path skips the local copy but not the upload, which reads the original file.
    if (!copy.empty())
        OHelper::FileCopy(image.second, copy);
    CurlHttpClient http;
    http.url = m_url;
    std::string reply;
    const bool sent = http.UploadFile(&reply, image.second);
    // A transfer can complete and still be refused: status 404 counts as failed and is reported as
    // REQUEST_ERR, while a broken transfer reports the mapped curl error.
    const bool ok = sent && http.httpStatus < 400;
    if (!ok) {
        LogWriter::WriteError("Upload image failed, curl code: " + std::to_string(http.lastCode) +
                              ", http status: " + std::to_string(http.httpStatus));
        const Orvan::ERROR_CODE error =
            sent ? Orvan::REQUEST_ERR : BusinessMngr::CurlErr2OrvanErr(http.lastCode);
        m_mngr->RaiseSendResult(m_data->to, m_data->id, error, false);
    }
    // Entry i of the urls stays the image of entry i of the paths, also after a failure.
    m_detail.img_urls.emplace_back(image.first, reply);
    auto* event = new ImagesUploadReportEvent();
    event->room_id = m_data->to;
    event->msg_id = m_data->id;
    event->total = static_cast<int32_t>(m_detail.img_paths.size());
    // The index counts from zero, so the first of three images reports 1 of 3; failed ones count
    // too.
    event->done = static_cast<int32_t>(index + 1);
    m_mngr->Raise(event);
    return ok;
}

bool UploadBulletinImgsTask::Run()
{
    if (!m_data || !m_mngr)
        return false;
    bool all_uploaded = true;
    // Starts after the urls already present: with five paths and two urls, the first upload is
    // index 2. UploadImage stands left of && so that it still runs after an earlier failure.
    for (size_t i = m_detail.img_urls.size(); i < m_detail.img_paths.size(); ++i)
        all_uploaded = UploadImage(i) && all_uploaded;
    IMHtmlMsgData* data = m_data;
    // Ownership is given up before the handover, so the destructor's delete then does nothing.
    m_data = nullptr;
    m_mngr->StoreAndSendBulletin(data, m_detail, all_uploaded);
    return all_uploaded;
}
