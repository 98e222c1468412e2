#include "core/client/LwPostTasks.h"

#include "common/util/OHelperFile.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/client/LwBusiness.h"
#include "core/client/LwOutboxPosts.h"
#include "core/db/AccountSession.h"
#include "core/db/LwSwapDB.h"
#include "core/db/OrvanDataModel.h"
#include "core/litework/LiteWorkReplyUpImgEvent.h"
#include "core/litework/LiteWorkSendEvent.h"

#include <utility>

namespace {

const char kAttachmentFolder[] = "liteworkfile";
// What an outbox work that never got an answer is marked failed with.
const int kNoAnswer = -1;
const char kNoAnswerText[] = "no answer from the work server";

// One multipart upload; the answer is the image's URL. An HTTP error status or
// an empty answer is a failure too.
bool uploadImage(const std::string& uploadUrl, const std::string& path, std::string& imageUrl)
{
    CurlHttpClient http;
    http.url = uploadUrl;
    std::string reply;
    if (!http.UploadFile(&reply, path) || http.httpStatus >= 400 || reply.empty())
        return false;
    imageUrl = std::move(reply);
    return true;
}

// The cache path of an uploaded image (the name its URL gives, in the
// account's cache folder), while the sign-in lasts; empty after.
std::string cachePathOf(LwBusiness& manager, const AccountSession* session, const std::string& imageUrl)
{
    AccountSession::Use use(session);
    return use ? manager.GetImgCacheFilePath(imageUrl) : std::string();
}

// The uploaded image's copy there, made outside any use of the sign-in: a
// switch waits for no copy.
void copyToCache(const std::string& cachePath, const std::string& path)
{
    if (cachePath.empty())
        return;
    OHelper::CreateDirs(OHelper::GetParentPath(cachePath).c_str());
    OHelper::FileCopy(path, cachePath);
}

Orvan::ERROR_CODE eventCode(LwBusiness::SendCode code)
{
    return static_cast<Orvan::ERROR_CODE>(code);
}

} // namespace

PostWorkHasImgTask::PostWorkHasImgTask(const LWCORE::LW_ARTICLE_DATA& work, std::string uploadUrl,
                                       LwBusiness* manager, std::shared_ptr<AccountSession> session,
                                       std::string outboxPath)
    : m_work(work), m_uploadUrl(std::move(uploadUrl)), m_manager(manager), m_session(std::move(session)),
      m_outboxPath(std::move(outboxPath))
{}

bool PostWorkHasImgTask::Run()
{
    if (!UploadImages()) {
        // Nothing stored: the work is no longer this session's to post.
        m_manager->OutboxPosts().Finished(m_work.myworkid);
        return false;
    }
    // The account's cache folder while the sign-in lasts; the copies go there
    // outside any use of it, so that a switch waits for none of them.
    std::string cacheDir;
    {
        AccountSession::Use use(m_session.get());
        OrvanDataModel* model = use ? m_manager->DataModel() : nullptr;
        cacheDir = model ? model->GetCacheDir() : std::string();
    }
    CopyAttachments(cacheDir);
    // Held until the GUI is told: the account's databases stay its own.
    AccountSession::Use use(m_session.get());
    if (!use) {
        StoreInOwnOutbox();
        m_manager->OutboxPosts().Finished(m_work.myworkid);
        return false;
    }
    if (OrvanDataModel* model = m_manager->DataModel())
        model->GetLwSwapDB().AddSwapWork(m_work);
    auto* ready = new LiteWorkSendEvent();
    ready->total = static_cast<int32_t>(m_work.imgs.size());
    ready->work = m_work;
    ready->SetError(Orvan::OK);
    m_manager->NotifyEvent(ready);
    return true;
}

void PostWorkHasImgTask::Notify(OrvanEvent* event)
{
    AccountSession::Use use(m_session.get());
    if (use)
        m_manager->NotifyEvent(event);
    else
        event->Delete();
}

void PostWorkHasImgTask::StoreInOwnOutbox()
{
    LwSwapDB outbox;
    if (m_outboxPath.empty() || !outbox.OpenByName(m_outboxPath)) {
        LogWriter::WriteError("Work " + m_work.myworkid + " of an ended sign-in not stored");
        return;
    }
    // Unanswered, so the account's next sign-in posts it.
    outbox.AddSwapWork(m_work);
    outbox.CloseDB();
}

bool PostWorkHasImgTask::UploadImages()
{
    const auto total = static_cast<int32_t>(m_work.imgs.size());
    for (int32_t i = 0; i < total; ++i) {
        const LWCORE::LW_IMAGE_ITEM& image = m_work.imgs[static_cast<size_t>(i)];
        std::string url;
        if (!uploadImage(m_uploadUrl, image.second, url)) {
            auto* failed = new LiteWorkSendEvent();
            failed->total = total;
            failed->SetError(eventCode(LwBusiness::kUploadFailed));
            Notify(failed);
            return false;
        }
        // Into this account's cache folder only while it is signed in.
        const std::string cachePath = cachePathOf(*m_manager, m_session.get(), url);
        copyToCache(cachePath, image.second);
        m_work.imgcaches.emplace_back(image.first, cachePath);
        m_work.imgurls.emplace_back(image.first, url);
        AccountSession::Use use(m_session.get());
        if (!use)
            continue;
        auto* progress = new LiteWorkSendEvent();
        progress->total = total;
        progress->current = i + 1;
        progress->SetError(eventCode(LwBusiness::kImageUploaded));
        m_manager->NotifyEvent(progress);
    }
    return true;
}

void PostWorkHasImgTask::CopyAttachments(const std::string& cacheDir)
{
    if (cacheDir.empty())
        return;
    const std::string folder = cacheDir + "/" + kAttachmentFolder;
    OHelper::CreateDirs(folder.c_str());
    for (Orvan::FileInfo& file : m_work.files) {
        // Only the name's last part, so the copy stays in its folder.
        const std::string target = folder + "/" + OHelper::GetFileName(file.file_name);
        OHelper::FileCopy(file.file_path, target);
        file.folder_path = target;
    }
}

void PostWorkHasImgTask::Release()
{
    delete this;
}

LiteWorkFailedReSendTask::LiteWorkFailedReSendTask(LwBusiness* manager, std::shared_ptr<AccountSession> session)
    : m_manager(manager), m_session(std::move(session))
{}

bool LiteWorkFailedReSendTask::Run()
{
    AccountSession::Use use(m_session.get());
    OrvanDataModel* model = m_manager->DataModel();
    if (!use || !model)
        return false;
    // Stored before and never answered (a quit, a crash, a lost result): failed.
    model->GetLwSwapDB().FailUnanswered(m_manager->OutboxPosts().Busy(), kNoAnswer, kNoAnswerText);
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    model->GetLwSwapDB().GetFailedWorks(works);
    for (const LWCORE::LW_ARTICLE_DATA& work : works)
        m_manager->PostLiteWork(work);
    return true;
}

void LiteWorkFailedReSendTask::Release()
{
    delete this;
}

PostReplyImgTask::PostReplyImgTask(std::string path, std::string uploadUrl, LwBusiness* manager,
                                   std::shared_ptr<AccountSession> session)
    : m_path(std::move(path)), m_uploadUrl(std::move(uploadUrl)), m_manager(manager), m_session(std::move(session))
{}

bool PostReplyImgTask::Run()
{
    auto* event = new LiteWorkReplyUpImgEvent();
    // Both outcomes name the picture: the panel finds it by this path.
    event->localpath = m_path;
    std::string url;
    const bool uploaded = uploadImage(m_uploadUrl, m_path, url);
    if (uploaded)
        copyToCache(cachePathOf(*m_manager, m_session.get(), url), m_path);
    // The reply being written went with its sign-in.
    AccountSession::Use use(m_session.get());
    if (!use) {
        event->Delete();
        return false;
    }
    if (!uploaded) {
        event->SetError(eventCode(LwBusiness::kUploadFailed));
        m_manager->NotifyEvent(event);
        return false;
    }
    event->cachepath = m_manager->GetImgCacheFilePath(url);
    event->url = url;
    event->SetError(eventCode(LwBusiness::kReplyImageUploaded));
    m_manager->NotifyEvent(event);
    return true;
}

void PostReplyImgTask::Release()
{
    delete this;
}
