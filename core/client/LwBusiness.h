#pragma once

#include "core/client/BusinessMngr.h"
#include "core/litework/LwRecords.h"

#include "base/shared/shared_ptr.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ov::litework {
class IChatTunnel;
class ILiteWorkModule;
} // namespace ov::litework
class LwChatRooms;
class LwHandler;
class LwOutboxPosts;

// The work-item core: configures the work module at every login, pulls work
// items, reads them back for the GUI and takes the work service's IM data.
class ORVANCORE_API LwBusiness : public BusinessMngr {
public:
    // The work server, user and passport of the last login.
    struct LoginTarget {
        std::string host;
        int port = 0;
        uint32_t uid = 0;
        int logins = 0;
    };

    explicit LwBusiness(OrvanClient* client);
    ~LwBusiness() override;

    // The process-wide work module, published by the client's Init; the
    // core's reads of lw.db3 take its cache lock.
    static void PublishWorkModule(ov::litework::ILiteWorkModule* module);
    static ov::litework::ILiteWorkModule* PublishedWorkModule();

    // After every authenticated login: configures the module, opens the
    // caches, asks for the templates and the first page of every kind. Without
    // the work module it only reports the initialisation failed.
    void InitWhenLogIn();
    LoginTarget LastLogin() const;

    // True once a login initialisation has completed, until ResetInit.
    bool hasInited() const;
    // True when the last login initialisation ended without completing (no
    // work module), until one completes.
    bool initFailed() const;
    // Waits once, at most 5 ms, for a login initialisation to end; callers
    // test hasInited and initFailed themselves.
    void waitInited();
    // The session ended for good (a quit or an account switch): the work
    // module's cache closes, dropping the account's requests still running,
    // its task chat rooms are left, and the next login's initialisation is
    // waited for afresh.
    void ResetInit();

    // Pulls (pull types: ov::litework::work_pull_type, reply_pull_type):
    // results arrive as events 45/48 (works) and 46 (replies, carrying the
    // returned request id).
    void PullLiteWork(int pull_type, int limit, int work_type);
    std::string PullReply(int64_t workid, int pull_type, int count);
    // The answer arrives as event 50; GetLogTpl then reads the templates.
    void ApplyLogTemplates();
    std::vector<LWCORE::DAY_TPL_ITEM> GetLogTpl();

    // Readers of the cache and the outbox for the signed-in user (kinds:
    // ov::litework::work_type). List records keep their content document.
    // GetWorkList: the kind's failed posts first (sendstate -1), then pinned
    // and newest works.
    void GetWorkList(int type, int count, std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetBeforeWorks(const int64_t& workid, int type, int count,
                        std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetAuthBeforeWorks(unsigned author, const int64_t& workid, int type, int count,
                            std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void QueryLiteWorkByIds(int type, const std::vector<int64_t>& ids,
                            std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    // Leaves the record as it was when the cache has no such work.
    void QueryLiteWorkById(int type, const int64_t& workid, LWCORE::LW_ARTICLE_DATA& work);
    // -1 for an unknown work; 0 without a data model.
    int QueryLiteWorkType(const int64_t& workid);
    void GetTaskRemindInfos(std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetLogAuthListData(std::vector<LWCORE::LW_DALIY_AUTH_DATA>& authors);
    void GetAuthLogs(unsigned author, std::vector<int64_t>& ids, int count);
    bool GetAuthReadState(unsigned author);
    int GetAuthLogsUnReadCnt(unsigned author);
    unsigned GetWorkCreatorid(const int64_t& workid);
    int64_t GetMyRoleValue(const int64_t& workid, unsigned uid);
    int64_t GetLastestReply(const int64_t& workid);
    bool GetWorkReadState(const int64_t& workid);
    std::vector<int64_t> GetLiteWorkReply(int64_t workid);
    int GetValidReplyCnt(const int64_t& workid);
    // One work converted for display (images fetched in the background); an
    // organisation-wide audience lists the organisation's members.
    void GetLiteWorkData(int64_t workid, int type, LWCORE::LW_ARTICLE_DATA& work);
    // Replies converted for display: all live ones, the listed ones, or one.
    void GetReplyData(int64_t workid, std::vector<LWCORE::LW_REPLY_DATA>& replies);
    void GetReplyData(int64_t workid, const std::vector<int64_t>& ids,
                      std::vector<LWCORE::LW_REPLY_DATA>& replies);
    void GetReplyData(int64_t workid, const int64_t& replyid, LWCORE::LW_REPLY_DATA& reply);
    // Records the attachments in the message database's file table (once per
    // transfer id), so they open like chat files.
    void UpdateAttachDb(const LWCORE::LW_ARTICLE_DATA& work);
    void UpdateAttachDb(const LWCORE::LW_REPLY_DATA& reply);

    // Work-service notifications and read syncs of the user's other devices.
    bool HandleIMData(IMData* data) override;
    // Tells the other devices that a work (and reply) was read.
    void SendSyncReadMsg(int lwtype, const int64_t& workid, const int64_t& replyid);

    // Content and images: a cache file per image URL, in the account's cache folder.
    void DealUrl2FileNameWithoutExt(const std::string& url, std::string& name);
    std::string GetImgCacheFilePath(const std::string& url);
    // Fetches the image into path; false without a request for a URL without ".".
    bool DownBigImg(const std::string& url, const std::string& path);
    // List entries: version, origin, summary and the first image (fetched in
    // the background, raised as event 40).
    void HandleLwData(std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    // Fetches the missing images of a pulled work on the calling thread.
    void WhenPullResDownloadWorkImgs(const LWCORE::LW_ARTICLE_DATA& work);
    void DownloadPcHtmlImgs(const std::string& html);
    void DownloadAndroidHtmlImgs(const std::string& html);
    void DownloadIOSHtmlImgs(const std::string& html);
    // Replies: attachments, image URLs, mentions and the HTML of their content
    // documents, up to the first reply whose content is no document.
    void DbReplyData2UiData(std::vector<LWCORE::LW_REPLY_DATA>& replies);

    // Outbox: the server accepted a posted work, or refused it (kept as
    // failed); either way its post is over and it may be posted again.
    void DeleteReSendFaildLwWorkOK(const std::string& myworkid);
    void SetSwapWorkSendFaild(const std::string& myworkid, int code, const std::string& message);

    // Task chat rooms by work id. ApplyChatRoom asks the module to open the
    // task's room; the tunnel is kept once the module reports it up, unless
    // RemoveChatRoom left the room meanwhile (then it is stopped).
    void ApplyChatRoom(int64_t workid);
    void AddChatRoom(int64_t workid, kqwf::SharedPtr<ov::litework::IChatTunnel> tunnel);
    kqwf::SharedPtr<ov::litework::IChatTunnel> GetChatRoom(int64_t workid);
    void RemoveChatRoom(int64_t workid);
    // The module reported that tunnel of the work gone: forgotten when it is
    // the one kept, so an old tunnel's end never ends a newer room.
    void ChatRoomClosed(int64_t workid, ov::litework::IChatTunnel* tunnel);

    // Posting. Codes of events 39 and 43: an image uploaded (34 for a work,
    // 33 for a reply), an upload failed (35).
    enum SendCode { kReplyImageUploaded = 33, kImageUploaded = 34, kUploadFailed = 35 };
    // Uploads the work's images, stores it in the outbox and raises event 39
    // (code 0 when the GUI may post it); returns at once.
    void TryPostLiteWork(const LWCORE::LW_ARTICLE_DATA& work);
    // Posts a work under its local id; the result comes as event 41. Nothing
    // while a post of the same work waits for its answer.
    void PostLiteWork(const LWCORE::LW_ARTICLE_DATA& work);
    // The user drops a work the server has not accepted.
    void DeleteSwapLiteWork(const std::string& myworkid);
    // On the pool: works of an earlier session whose post was never answered
    // count as failed; then every failed work is posted again.
    void ResendFailedWorks();
    // Through the task's chat tunnel when one is open, else as a request.
    void PostReply(const LWCORE::LW_REPLY_DATA& reply);
    // Uploads an image of a reply being written; the result comes as event 43.
    void UploadReplyImg(const std::string& path);
    // Task members: the caller's own uid is never removed or added.
    void PostWorkSetMember(unsigned self, const int64_t& workid, const std::vector<unsigned>& removed,
                           const std::map<unsigned, std::string>& added);
    void CloseTask(const int64_t& workid, const std::string& text);
    void ModTaskEndTime(const int64_t& workid, const int64_t& expires, int advance);
    // The task's reminder value, kept in the cache only.
    void UpDateTaskRemindInfos(const int64_t& workid, const int64_t& value);
    void DeleteLiteWork(int64_t workid);
    void PostDelReply(const int64_t& workid, const int64_t& replyid);
    // Reports the work read up to the reply; nothing for work 0.
    void PostRead(int64_t workid, int64_t replyid);
    // Asks who read the work (event 51); nothing for work 0.
    void ReqeustReadDetail(const int64_t& workid);
    // Pins or unpins the work locally; the pin value, -1 when unpinned.
    int SetTop(const int64_t& workid, bool top);

private:
    friend class LwHandler;
    friend class PostWorkHasImgTask;
    friend class PostReplyImgTask;
    friend class LiteWorkFailedReSendTask;
    friend class DownloadWorkFirstImgTask;

    void Content2ModelData(LWCORE::LW_ARTICLE_DATA& work);
    // The detail conversion; the images in the background, or fetched before
    // it returns (the result handler's form).
    void DbData2UiData(LWCORE::LW_ARTICLE_DATA& work);
    void DbData2UiDataSync(LWCORE::LW_ARTICLE_DATA& work);
    void ConvertDetail(LWCORE::LW_ARTICLE_DATA& work, bool sync);
    void RewriteImages(std::string& html, const std::string& from, int64_t workid, bool sync);
    void NotifyFirstImage(int64_t workid, const std::string& path);
    void RecordAttachments(const std::vector<Orvan::FileInfo>& files);
    uint32_t MyUid();

    LwOutboxPosts& OutboxPosts() { return *m_posts; }
    void endInit(int state);
    void configureModule(OrvanClient* client);
    void handleWorkNotice(IMData* data);
    void handleReadSync(IMData* data);

    ov::litework::ILiteWorkModule* m_module = nullptr;
    LwHandler* m_handler = nullptr;
    std::unique_ptr<LwChatRooms> m_chatRooms;
    std::unique_ptr<LwOutboxPosts> m_posts;
    // 0 none yet, 1 completed, -1 the last one failed.
    std::atomic<int> m_inited{0};
    std::mutex m_initMutex;
    std::condition_variable m_initDone;
    mutable std::mutex m_mutex;
    LoginTarget m_login;
};
