#pragma once

#include "core/client/BusinessMngr.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/im/IMData.h"
#include "core/messaging/AckRun.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/SendQueue.h"
#include "core/messaging/UnreadHold.h"
#include "core/messaging/UploadOrder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace OHelper::fs {
struct stcFileInfo;
}
class IMsgMngrPeers;
class MsgDB;
class IMDataMsg;
class IMDataRoom;
class IMDataOffline;
class IMFileData;
class IMP2PFTAskData;
class IMP2PFTAnswerData;
class IMPeerCallbackData;
class IMPeerReadData;
class IMRoomReadGrpMsgData;
class IMGrpReadList;
class IMUserCardData;
class IMOrgCardData;
class IMImageData;
class IMAudioData;
class IMHtmlMsgData;

// The messaging manager: sends and receives every kind of message in every kind of
// room, keeps rooms, read state and offline messages in step with the IM server and
// tells the GUI through events.
class ORVANCORE_API IMBusinessMngr : public BusinessMngr {
public:
    using SendResult = std::pair<std::string, uint64_t>; // (message id, time in ms)
    using UidList = std::vector<uint32_t>;
    using NameList = std::vector<std::pair<uint32_t, std::string>>;

    explicit IMBusinessMngr(OrvanClient* client);
    ~IMBusinessMngr() override;
    // The client's other managers and upload addresses; not owned.
    void SetPeers(IMsgMngrPeers* peers);

    // Room kinds and room ids.
    static const char* RoomType2Str(Orvan::ROOM_TYPE type);
    static Orvan::ROOM_TYPE Str2RoomType(const std::string& stanza_type, const std::string& peer);
    static std::string GetRoomIdForSingleChat(uint32_t uid);
    static uint32_t GetSingleChatToUserId(const std::string& room_id);
    uint32_t ToUserId(const std::string& jid);
    static std::string GetBulletinRoomId(uint32_t group_id);
    static uint32_t GetBulletinGroupId(const std::string& room_id);
    static std::string MakeBigImageUrl(const std::string& url);
    static const char* GetMyDeviceRoom();
    static const char* GetCustomerService();
    static uint32_t GetCustomerServiceId();
    static const char* GetMassChatJid();
    static const char* GetAllRoomJid();

    // Rooms.
    std::string CreateRoom(const std::string& name, const UidList& uids);
    std::string CreateRoomByGroup(const std::string& name, uint32_t group_id);
    void SetRoomName(const std::string& room_id, const std::string& name);
    void SetRoomActive(const std::string& room_id, int32_t active);
    void SetRoomTopmost(const std::string& room_id, bool pin);
    void SetRoomAlert(const std::string& room_id, bool on);
    bool GetRoomAlert(const std::string& room_id);
    void SetAllRoomAlert(bool alert, bool vibrate);
    void AddRoomMember(const std::string& room_id, uint32_t uid);
    void AddRoomMembers(const std::string& room_id, const UidList& uids);
    void RemoveRoomMember(const std::string& room_id, uint32_t uid);
    void UpdateRoomList();
    void UpdateRoom(const std::string& room_id);
    void UpdateRoomAlerts();
    void RequestOfflineList();
    void SetRoomLastRecvedMsgRead(const std::string& room_id, Orvan::ROOM_TYPE type, bool report);
    std::string GetRoomDefaultName(const std::string& room_id, Orvan::ROOM_TYPE type);
    void GetRoomMemberList(const std::string& room_id, NameList& members);
    bool IsMyselfInRoom(const std::string& room_id);
    bool IsSendBulletinEnable(uint32_t group_id);
    std::string GetNameOfUser(uint32_t uid);
    void TryDownImage(const Orvan::BulletinMsgDetail& detail);
    void TryDownImage(const Orvan::BulletinMsgDetail& detail, const std::string& local_path);

    // Queries (answered from the message store).
    std::vector<Orvan::RoomInfo> GetRoomList();
    std::vector<Orvan::RoomInfo> GetGroupChatByNameKey(const std::string& key);
    std::vector<Orvan::RoomInfo> GetUserInGrpRooms(uint32_t uid);
    std::vector<uint32_t> GetLatestContacts();
    bool GetRoomInfo(const std::string& room_id, Orvan::RoomInfo& info);
    int32_t GetRoomType(const std::string& room_id);
    int32_t GetCountOfUnreadMsgs(const std::string& room_id);
    int32_t GetCountOfRoomOfflineMsgs(const std::string& room_id);
    bool GetLatestMsg(const std::string& room_id, Orvan::RoomMsg& msg);
    int32_t GetCountOfRoomMsgs(const std::string& room_id);
    void GetRoomMsgONestTm(const std::string& room_id, int64_t& oldest, int64_t& newest);
    int64_t GetMsgShiftTm(const std::string& room_id, int64_t time, int count, bool forward);
    int64_t GetSrchMsgShiftTm(const std::string& key, int64_t begin, int64_t end, int64_t from, int count,
                              bool forward);
    int64_t GetSrchMsgShiftTmByRoom(const std::string& key, const std::string& room_id, int64_t begin,
                                    int64_t end, int64_t from, int count, bool forward);
    int32_t GetRoomMsgPeriodCnt(const std::string& room_id, int64_t begin, int64_t end);
    int32_t GetSrchMsgPeriodCnt(const std::string& key, int64_t begin, int64_t end);
    int32_t GetSrchMsgPeriodCntByRoom(const std::string& key, const std::string& room_id, int64_t begin,
                                      int64_t end);
    void GetMsgsOlderThanTime(const std::string& room_id, int count, int64_t time,
                              std::vector<Orvan::RoomMsg>& msgs);
    std::vector<Orvan::RoomMsg> GetMsgsNewerThanTime(const std::string& room_id, int count, int64_t time);
    std::vector<Orvan::RoomMsg> GetMsgsTimePeriod(const std::string& room_id, int64_t begin, int64_t end);
    std::vector<Orvan::MsgSearchItem> GetSrchMsgsTimePeriod(const std::string& key, int64_t begin,
                                                            int64_t end);
    std::vector<Orvan::MsgSearchItem> GetSrchMsgsTimePeriodByRoom(const std::string& key,
                                                                  const std::string& room_id, int64_t begin,
                                                                  int64_t end);
    std::vector<Orvan::MsgSearchBrief> GetSrchMsgsBrief(const std::string& key, int64_t begin, int64_t end);
    bool GetRoomMsg(const std::string& msg_id, Orvan::RoomMsg& msg);
    bool GetRoomIdByMsgId(const std::string& msg_id, std::string& room_id);
    bool GetMsgIsVerToShowGrpRd(const std::string& msg_id);
    // Pictures after or before a place, so that those of one millisecond are each reached.
    std::vector<std::string> GetNextImages(const std::string& room_id, Orvan::MsgPlace& first,
                                           Orvan::MsgPlace& last, int count);
    std::vector<std::string> GetLastImages(const std::string& room_id, Orvan::MsgPlace& first,
                                           Orvan::MsgPlace& last, int count);
    void GetLatestMsgs(const std::string& room_id, int& count, std::vector<Orvan::RoomMsg>& msgs);
    void GetLatestMsgs_Light(const std::string& room_id, int& count, std::vector<Orvan::RoomMsg>& msgs);
    int32_t TryMsgsOlderThanTime(const std::string& room_id, int count, int64_t time);
    // Paging by place (time, then the order stored), so that messages of one
    // millisecond are neither repeated nor skipped between pages.
    // With the mass-message domain as room, the place among every mass message.
    Orvan::MsgPlace GetMsgPlace(const std::string& room_id, const std::string& msg_id);
    void GetMsgsOlderThanPlace(const std::string& room_id, int count, Orvan::MsgPlace& place,
                               std::vector<Orvan::RoomMsg>& msgs);
    void GetRoomMsgEnds(const std::string& room_id, Orvan::MsgPlace& oldest, Orvan::MsgPlace& newest);
    Orvan::MsgPlace GetMsgShiftPlace(const std::string& room_id, const Orvan::MsgPlace& from, int count,
                                     bool forward);
    int32_t GetRoomMsgPlaceCnt(const std::string& room_id, const Orvan::MsgPlace& from,
                               const Orvan::MsgPlace& to);
    // Counted no further than atMost: cheap however long the history.
    int32_t GetRoomMsgPlaceCnt(const std::string& room_id, const Orvan::MsgPlace& from,
                               const Orvan::MsgPlace& to, int atMost);
    // The stored messages older than the place (none: all), counted no further
    // than atMost, plus those still waiting in the server's offline store.
    int32_t GetCountOfRoomMsgsOlderThan(const std::string& room_id, const Orvan::MsgPlace& place, int atMost);
    std::vector<Orvan::RoomMsg> GetMsgsPlacePeriod(const std::string& room_id, const Orvan::MsgPlace& from,
                                                   const Orvan::MsgPlace& to);

    // The bulletin HTML (see BulletinHtmlCodec).
    static std::string BulletinMsgDetail2HtmlCode(const Orvan::BulletinMsgDetail& detail);
    Orvan::BulletinMsgDetail HtmlCode2BulletinMsgDetail(const std::string& html_code);

    // Sending: each returns at once; the outcome arrives as MsgSendResultEvent.
    // Text, expression, card, HTML and reminder messages are stored and handed
    // to the IM session by the manager's send queue, in the order made.
    SendResult SendTextMsg(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& text,
                           const UidList& at_uids);
    SendResult SendExpressionMsg(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& text,
                                 const UidList& at_uids);
    SendResult SendUserCard(const std::string& room_id, Orvan::ROOM_TYPE type, const Orvan::UserCard& card,
                            const UidList& at_uids);
    SendResult SendOrgCard(const std::string& room_id, Orvan::ROOM_TYPE type, const Orvan::OrgCard& card,
                           const UidList& at_uids);
    SendResult SendImageMsg(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& path,
                            const UidList& at_uids);
    SendResult SendAudioMsg(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& path,
                            int duration, const UidList& at_uids);
    SendResult SendFile(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& path);
    // The built data is handed back unsent; the caller owns it.
    SendResult SendFile(const std::string& room_id, Orvan::ROOM_TYPE type, int file_id, IMFileData*& data);
    IMFileData* CreateIMFileData(const std::string& msg_id);
    // The upload of an own file message failed: the message ends failed.
    void EndFailedFileUpload(const std::string& to, const std::string& msg_id);
    SendResult SendP2PFile(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& path,
                           const OHelper::fs::stcFileInfo& info);
    SendResult SendP2PFolder(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& path);
    SendResult SendHtml(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& html,
                        uint32_t forward_uid);
    SendResult SendReminderMsg(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& text,
                               const UidList& at_uids);
    SendResult SendP2PFTRequest(uint32_t uid, const std::string& trans_id, const std::string& path);
    // Returns once every message of the send queue made before the call is
    // stored and handed to the IM session, or reported failed.
    void FlushSends();
    std::string WriteEvent(const std::string& room_id, Orvan::ROOM_TYPE type, const std::string& text);
    int RemoveRoomMsg(const Orvan::RoomMsg& msg);
    void DeleteMsg(const std::string& msg_id);
    bool GetUserCard(int card_id, Orvan::UserCard& card);
    bool GetOrgCard(int card_id, Orvan::OrgCard& card);
    int GetSearchResultCntON(const std::string& key, uint64_t from, uint64_t to, uint64_t& last,
                             uint64_t& first);
    int GetSearchResultCntONByRoom(const std::string& key, const std::string& room_id, uint64_t from,
                                   uint64_t to, uint64_t& last, uint64_t& first);

    // Mass messages.
    static std::string GetRoomIdOfMassUids(UidList& uids);
    SendResult MultiSendTextMsg(const UidList& uids, const std::string& text);
    SendResult MultiSendExpressionMsg(const UidList& uids, const std::string& text);
    SendResult MultiSendUserCard(const UidList& uids, const Orvan::UserCard& card);
    SendResult MultiSendOrgCard(const UidList& uids, const Orvan::OrgCard& card);
    SendResult MultiSendImageMsg(const UidList& uids, const std::string& path);
    SendResult MultiSendAudioMsg(const UidList& uids, const std::string& path, int duration);
    SendResult MultiSendFile(const UidList& uids, const std::string& path);
    int GetCountOfMultiSendMsgs();
    bool GetLastMultiSendMsg(Orvan::RoomMsg& msg);
    std::vector<Orvan::RoomMsg> GetMultiSendMsgsOlderThanTime(uint64_t time, int count);
    // Below a place (none: the newest); place becomes the oldest message's.
    std::vector<Orvan::RoomMsg> GetMultiSendMsgsOlderThanPlace(Orvan::MsgPlace& place, int count);

    // Bulletins.
    SendResult SendBulletinText(uint32_t group_id, const std::string& group_name, const std::string& text);
    SendResult SendBulletinExpression(uint32_t group_id, const std::string& group_name,
                                      const std::string& text);
    SendResult SendBulletinUserCard(uint32_t group_id, const std::string& group_name,
                                    const Orvan::UserCard& card);
    SendResult SendBulletinOrgCard(uint32_t group_id, const std::string& group_name,
                                   const Orvan::OrgCard& card);
    SendResult SendBulletinImage(uint32_t group_id, const std::string& group_name, const std::string& path);
    SendResult SendBulletinAudio(uint32_t group_id, const std::string& group_name, const std::string& path,
                                 int duration);
    SendResult SendBulletinFile(uint32_t group_id, const std::string& group_name, const std::string& path);
    SendResult SendBulletinHtml(uint32_t group_id, const Orvan::BulletinMsgDetail& detail);
    SendResult ResendBulletinHtml(uint32_t group_id, const std::string& msg_id);

    // Offline messages, recall and read receipts.
    void RequestOfflineMsgs(const std::string& room_id);
    void CallbackMessage(const std::string& msg_id);
    void RequestGrpReadStateList(const std::string& room_id);

    // Rooms of outgoing messages, also from the upload tasks.
    bool ActivateRoom(const std::string& room_id);
    void UpateRoomDataAtSend(const std::string& room_id, Orvan::ROOM_TYPE type);

    bool HandleIMData(IMData* data) override;
    // Within a run of queued data, acknowledgements of own messages are stored
    // together, and each is reported once stored: before the next other data of
    // the run is handled, at the latest at its end.
    void BeginDataRun() override;
    void EndDataRun() override;

    // Waits of the download retries; tests replace it.
    using Sleeper = void (*)(int64_t ms);
    void SetSleeper(Sleeper sleeper);
    // Where IM data goes; false when not taken (the sender keeps the data). The
    // default hands it to the IM session. Tests record it instead.
    using IMSender = std::function<bool(IMDataHandler* handler, IMData* data, int timeout_ms)>;
    void SetIMSender(IMSender sender);
    // Replaces the waits for replies (normally 15000 ms, 10000 ms for room creation); 0 keeps them.
    void SetReplyWaitMs(int wait_ms);
    // The data model to use instead of the client's; tests set their own.
    void SetDataModel(OrvanDataModel* model);

private:
    friend class UploadFileTask;
    friend class UploadBulletinImgsTask;
    friend class MsgReadStateTask;

    // Neighbours.
    OrvanDataModel* Model();
    // The message store, once this thread's queued own messages are in it.
    MsgDB* Db();
    // The store at once, for a send's own steps on rooms and cards, which
    // queued messages do not touch.
    MsgDB* DbForSend();
    uint32_t MyUid();
    std::string MyName();
    int64_t LoginTime();
    std::string UserName(uint32_t uid);
    void RecordUserName(uint32_t uid, const std::string& name);
    std::string ImagePath(const std::string& name, const std::string& ext);
    void Sleep(int64_t ms);
    // Hands the data to the IM session; false (data deleted) when the session is down.
    bool SendIM(IMData* data, int timeout_ms);
    void Raise(OrvanEvent* event);
    void RaiseSendResult(const std::string& room_id, const std::string& msg_id, Orvan::ERROR_CODE error,
                         bool show_grp_read);
    // The room's unread count changed: listeners read it from the store.
    // While a batch of offline messages is stored, once at the room's first
    // change and once more at the batch's end.
    void RaiseUnreadCount(const std::string& room_id);
    void FailOwnMsg(const std::string& room_id, const std::string& msg_id, Orvan::ERROR_CODE error);

    // Sending.
    Orvan::RoomMsg NewOwnMsg(const std::string& room_id, int32_t kind, const std::string& text);
    void FillAtLists(Orvan::ROOM_TYPE type, const UidList& at_uids, Orvan::RoomMsg& msg);
    // sender_name: MyName(), read once for a whole run of messages.
    void FillChatFields(IMDataMsg* data, const Orvan::RoomMsg& msg, Orvan::ROOM_TYPE type,
                        const std::string& sender_name);
    void FillMassFields(IMDataMsg* data, const std::string& msg_id, const UidList& uids);
    void FillBulletinFields(IMDataMsg* data, const std::string& msg_id, uint32_t group_id,
                            const std::string& group_name);
    // Stores an own message; one the store cannot write is reported failed (the send
    // result to the room "to") and the caller sends nothing.
    bool StoreOwnMsg(Orvan::RoomMsg& msg, const std::string& to);
    // A file message: stored after the file manager's answer; a refused one ends failed.
    SendResult StoreFileMsg(Orvan::RoomMsg& msg, Orvan::ROOM_TYPE type, int file_id, const std::string& to);
    SendResult SendToRoom(const std::string& room_id, Orvan::ROOM_TYPE type, int32_t kind,
                          const std::string& text, const UidList& at_uids, IMDataMsg* data,
                          uint32_t card_uid);
    SendResult SendMediaToRoom(const std::string& room_id, Orvan::ROOM_TYPE type, int32_t kind,
                               const std::string& path, int duration, const UidList& at_uids);
    SendResult MultiSend(const UidList& uids, int32_t kind, const std::string& text, IMDataMsg* data,
                         int duration);
    SendResult SendToBulletin(uint32_t group_id, const std::string& group_name, int32_t kind,
                              const std::string& text, IMDataMsg* data, uint32_t card_uid, int duration);
    // Stores the encoded bulletin and sends it; used after the image uploads too.
    // A bulletin whose images did not all go up is stored failed and not sent.
    void StoreAndSendBulletin(IMHtmlMsgData* data, const Orvan::BulletinMsgDetail& detail, bool send);
    // Hands the file to the file manager, which records it; stores the message
    // with the file's row id as its text before the upload starts, so nothing
    // reports on the upload before the message exists. A refused file is
    // stored failed. data is taken.
    void SendOwnFile(Orvan::RoomMsg& msg, IMFileData* data, const std::string& to, const std::string& path);
    // A file send that the file manager refused (a negative answer) ends failed.
    void EndRefusedFileSend(int file_id, const std::string& to, const std::string& msg_id);
    // The upload of an image or voice message; the message goes out after those
    // of its room queued before it.
    void QueueUpload(IMDataMsg* data, const std::string& path, const std::string& url, int duration);
    void CopyCardPhoto(uint32_t uid, const std::string& msg_id);
    // The send queue's work: stores a run of own messages in one transaction
    // (store thread), then sends each one stored and reports each one not
    // stored failed, in order (send thread).
    void StoreOwnRun(std::vector<SendQueue::Item>& run);
    void SendStoredRun(std::vector<SendQueue::Item>& run);
    std::string UploadUrl(int32_t kind, bool chat);

    // Incoming messages.
    bool HandleMsgData(IMDataMsg* data);
    void HandleMsgAck(IMDataMsg* data);
    // Stores the read state "sent" of each acknowledged message in one
    // transaction, then reports each.
    void ReportAcks(const std::vector<AckRun::Ack>& acks);
    void FinishAckRun(bool end);
    std::string RoomIdOfMsg(IMDataMsg* data);
    std::string SenderOf(IMDataMsg* data);
    std::string AudioPath(const std::string& msg_id);
    void ImMsg2RoomMsg(IMDataMsg* data, Orvan::RoomMsg& msg);
    // False when the store could not write the message (reported to the GUI).
    bool ProcessRoomMsg(Orvan::RoomMsg& msg, bool echo);
    std::string HandleUserCard(IMUserCardData* data);
    std::string HandleOrgCard(IMOrgCardData* data);
    std::string HandleImageFile(IMImageData* data);
    std::string HandleAudioFile(IMAudioData* data);
    std::string HandleBulletinHtml(IMHtmlMsgData* data);
    void DownloadOnce(const std::string& url, const std::string& path);

    // Offline messages.
    bool HandleOfflineData(IMDataOffline* data);
    void HandleOfflineList(IMDataOffline* data);
    void HandleOfflineDetail(IMDataOffline* data);
    void HandleOfflineAck(IMDataOffline* data);
    void HandleOfflineUpdate(IMDataOffline* data);
    void HandleOfflineMsgs(IMData::offline_t& summary, bool detail);
    void SendOfflineConfirm(const std::string& type, const std::string& conversation, uint64_t start,
                            uint64_t end, int32_t echo_count, bool detail);

    // Rooms.
    std::string UpdateRoomData(IMDataMsg* data);
    std::string UpdateP2PRoomData(IMP2PFTAskData* data);
    bool HandleRoomData(IMDataRoom* data);
    void HandleRoomList(IMDataRoom* data);
    void HandleRoomDetail(IMDataRoom* data);
    void HandleRoomUpdate(IMDataRoom* data);
    void HandleRoomAdd(IMDataRoom* data);
    void HandleRoomMemberList(IMDataRoom* data);
    void HandleRoomMemberUpdate(IMDataRoom* data);
    void HandleRoomMemberAdd(IMDataRoom* data);
    void HandleRoomMemberRemove(IMDataRoom* data);
    void HandleRoomAlertDetail(IMDataRoom* data);
    void HandleRoomAlertUpdate(IMDataRoom* data);
    void RequestRoomDetail(const std::string& room_id);
    void RequestRoomMembers(const std::string& room_id);
    void RemoveMyselfFromRoom(const std::string& room_id);
    std::string SingleChatRoomOf(const std::string& address);

    // Recall and read receipts.
    void HandlePeerCallback(IMPeerCallbackData* data);
    void HandlePeerRead(IMPeerReadData* data);
    void HandleGrpRead(IMRoomReadGrpMsgData* data);
    void HandleGrpReadLst(IMGrpReadList* data);
    void ApplyGroupReads(const std::string& room_id, const std::map<std::string, std::string>& reads);

    // Peer-to-peer file requests.
    void HandleP2PFTAsk(IMP2PFTAskData* data);
    void HandleP2PFTAnswer(IMP2PFTAnswerData* data);

    // Detail requests sent per room since the last answer; bounds the retries.
    int DetailTries(const std::string& room_id);
    void SetDetailTries(const std::string& room_id, int tries);

    IMsgMngrPeers* m_peers = nullptr;
    Sleeper m_sleeper = nullptr;
    IMSender m_sender;
    OrvanDataModel* m_model = nullptr;
    int m_replyWaitMs = 0;
    std::mutex m_triesMutex;
    std::map<std::string, int> m_detailTries;
    AckRun m_acks;
    // Received messages the store could not keep (dispatch thread).
    uint64_t m_unstored = 0;
    // Unread counts announced while an offline batch is stored.
    UnreadHold m_unreadHold;
    // The store thread's messages of a run, kept so that their room is not
    // allocated again for every run.
    std::vector<Orvan::RoomMsg> m_runMsgs;
    // Uploaded messages of a room go out in the order they were made.
    UploadOrder m_uploadOrder;
    // Last: its threads end before the members it uses.
    std::unique_ptr<SendQueue> m_sendQueue;
};
