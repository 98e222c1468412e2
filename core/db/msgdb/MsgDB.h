#pragma once

#include "core/db/ModuleDBBase.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/db/msgdb/RoomCacheEntry.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class SQlite3Row;

// The account's message database "1002.db3": rooms, members, messages, room
// statistics, cards and file records, with an in-memory room cache. Every
// operation takes the lock for its whole run (not re-entrant) and returns its
// empty result while the connection is closed.
class MsgDB : public ModuleDBBase<MsgDB> {
public:
    using IdMap = std::map<std::string, std::string>; // member JID to message id

    MsgDB();
    ~MsgDB() override;

    bool dbUpgradeCheckdb(const std::string& path) override;
    void dbUpgrade(const std::string& path, bool& opened) override;
    // Every open, a restore's too, keeps the store in write-ahead mode.
    bool Opened() override;
    // Opens, checks and upgrades against the template, loads the room cache.
    virtual bool Open(const std::string& path);

    // The own account's JID: its number is the own user id, its domain the
    // domain of member JIDs.
    void SetOwnJid(const std::string& jid);

    // Rooms.
    std::vector<Orvan::RoomInfo> GetRoomList();
    std::vector<Orvan::RoomInfo> GetGroupChatsByNameKey(const std::string& key);
    std::vector<Orvan::RoomInfo> GetUserInGrpRooms(uint32_t uid);
    std::vector<uint32_t> GetLatestContacts();
    bool IsRoomExist(const std::string& id);
    bool GetRoomInfo(const std::string& id, Orvan::RoomInfo& info);
    int GetRoomType(const std::string& id);
    void SaveRoom(const Orvan::RoomInfo& info);
    bool SetRoomName(const std::string& id, const std::string& name);
    void SetRoomTopmost(const std::string& id, bool pin);
    int GetRoomAlert(const std::string& id);
    void SetRoomAlert(const std::string& id, int alert);
    int IsRoomActive(const std::string& id);
    // -1 when the room is not stored (IsRoomExist), else IsRoomActive: one lock for both.
    // A room known stored and active is answered without the lock, so that a
    // send does not wait for a transaction that holds it.
    int StoredRoomActive(const std::string& id);
    void SetRoomActive(const std::string& id, int active);
    int GetRoomDetailTries(const std::string& id);
    void ResetRoomDetailTries(const std::string& id);
    bool GetMsgVersion(const std::string& msgId);

    // Members.
    bool IsUserInRoom(const std::string& id, uint32_t uid);
    std::vector<uint32_t> GetRoomUsers(const std::string& id);
    void AddRoomUser(const std::string& id, uint32_t uid);
    void RemoveRoomUser(const std::string& id, uint32_t uid);
    void SetRoomUserAdmin(const std::string& id, uint32_t uid, int admin);
    void ResetRoomUsers(const std::string& id, const std::vector<uint32_t>& uids);
    void SetRoomMembers(const std::string& id, const std::vector<std::pair<uint32_t, int>>& members);

    // Offline bookkeeping in the room cache.
    void SetRoomOfflineInfo(const std::string& id, int type, int msgCount, int unreadCount);
    void ClearRoomOfflineMsgCount(const std::string& id);
    int GetRoomOfflineMsgCount(const std::string& id);
    int GetRoomMsgLoadLimit(const std::string& id);
    int GetCountOfUnreadMsgs(const std::string& id);
    void DecreaseOfflineUnreads(const std::string& id, bool echo);
    void SetRoomOfflineMark(const std::string& id, int64_t mark);
    int64_t GetRoomOfflineMark(const std::string& id);
    int64_t GetRoomLastMsgTime(const std::string& id);
    std::pair<std::string, int64_t> GetRoomRecvLastMsg(const std::string& id);

    // Counts and positions.
    int GetCountOfRoomMsgs(const std::string& id);
    void GetRoomMsgNewestOldestTime(const std::string& id, int64_t& oldest, int64_t& newest);
    int64_t GetMsgShiftTime(const std::string& id, int64_t time, int n, bool forward);
    int GetRoomMsgPeriodCount(const std::string& id, int64_t from, int64_t to);
    int GetCountOfMultiSendMsgs();
    // The same by place (time, then the order stored); no place: nothing.
    Orvan::MsgPlace GetMsgPlace(const std::string& id, const std::string& msgId);
    // The place of a message of any mass-message room.
    Orvan::MsgPlace GetMultiSendMsgPlace(const std::string& msgId);
    void GetRoomMsgEnds(const std::string& id, Orvan::MsgPlace& oldest, Orvan::MsgPlace& newest);
    // The n-th message (0: the first) at or after (forward) or at or before from.
    Orvan::MsgPlace GetMsgShiftPlace(const std::string& id, const Orvan::MsgPlace& from, int n, bool forward);
    int GetRoomMsgPlaceCount(const std::string& id, const Orvan::MsgPlace& from, const Orvan::MsgPlace& to);
    // As GetRoomMsgPlaceCount, counting no further than atMost.
    int GetRoomMsgPlaceCount(const std::string& id, const Orvan::MsgPlace& from, const Orvan::MsgPlace& to,
                             int atMost);
    // The stored messages older than the place (none: every one), counted no
    // further than atMost, plus the room's offline_msg_count as in
    // GetCountOfRoomMsgs: a long history is not counted through.
    int GetCountOfRoomMsgsOlderThan(const std::string& id, const Orvan::MsgPlace& place, int atMost);

    // Messages.
    // False when the message could not be written (closed store, failed insert).
    bool AddMsg(Orvan::RoomMsg& msg);
    // AddMsg for each message, in one transaction; per message whether it was written.
    std::vector<bool> AddMsgs(std::vector<Orvan::RoomMsg>& msgs);
    bool IsMsgExist(const std::string& msgId);
    bool IsMsgRecalled(const std::string& msgId);
    bool GetMsg(const std::string& msgId, Orvan::RoomMsg& msg);
    bool GetRoomIdByMsgId(const std::string& msgId, std::string& roomId);
    int SetMsgUrl(const std::string& msgId, const std::string& url);
    bool GetLatestMsg(const std::string& id, Orvan::RoomMsg& msg);
    bool GetLastMultiSendMsg(Orvan::RoomMsg& msg);
    int DeleteMsg(const std::string& msgId);
    int RecallMsg(const std::string& msgId);

    // Pages, newest first unless told otherwise.
    void GetMsgsOlderThanTime(const std::string& id, int n, int64_t time, std::vector<Orvan::RoomMsg>& msgs);
    std::vector<Orvan::RoomMsg> GetMsgsNewerThanTime(const std::string& id, int n, int64_t time);
    std::vector<Orvan::RoomMsg> GetMsgsTimePeriod(const std::string& id, int64_t from,
                                                  int64_t to); // oldest first
    std::vector<Orvan::RoomMsg> GetMultiSendMsgsOlderThanTime(int64_t time, int n);
    // Pages below a place (none: the newest page); place becomes the oldest
    // message's, so that the next page follows it exactly.
    void GetMsgsOlderThanPlace(const std::string& id, int n, Orvan::MsgPlace& place,
                               std::vector<Orvan::RoomMsg>& msgs);
    std::vector<Orvan::RoomMsg> GetMultiSendMsgsOlderThanPlace(Orvan::MsgPlace& place, int n);
    // Oldest first, both ends included.
    std::vector<Orvan::RoomMsg> GetMsgsPlacePeriod(const std::string& id, const Orvan::MsgPlace& from,
                                                   const Orvan::MsgPlace& to);
    // The texts of up to n picture messages after upper (oldest first) or
    // before lower (newest first), of a room or of every mass-message room.
    // The first one found sets both ends, each later one the far end; none
    // found leaves them; pictures of one millisecond are each reached.
    std::vector<std::string> GetNextImages(const std::string& id, Orvan::MsgPlace& lower, Orvan::MsgPlace& upper,
                                           int n);
    std::vector<std::string> GetLastImages(const std::string& id, Orvan::MsgPlace& lower, Orvan::MsgPlace& upper,
                                           int n);
    std::vector<std::string> GetNextImagesByRoomType(Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n);
    std::vector<std::string> GetLastImagesByRoomType(Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n);

    // Read state and room statistics.
    int SetMsgRead(const std::string& msgId, int read);
    // SetMsgRead for each message; per message, what GetMsgVersion answers
    // for it. Stored in one transaction, the next one that writes: a message
    // being stored meanwhile on another thread takes them into its own, and so
    // does one about to be stored, while writerComing says so.
    std::vector<bool> SetMsgsRead(const std::vector<std::string>& msgIds, int read,
                                  const std::function<bool()>& writerComing = {});
    int SetRoomRecvedRead(const std::string& id, const std::string& msgId);
    int SetRoomReadBySync(const std::string& id, const std::string& msgId, int64_t syncTime,
                          bool keepOffline);
    int SetMyMsgsReadByPeer(const std::string& id, const std::string& msgId);
    bool SetRoomUserLatestRead(const std::string& id, const IdMap& reads);
    int SetMyLatestRead(const std::string& id, uint32_t ownUid);
    void GetMyMsgsReadState(const std::string& id, Orvan::MsgReadStateMap& states);
    void UpdateLatestReadOthers(const std::string& id, IdMap& reports);
    void UpdateRoomStat(const Orvan::RoomMsg& removed, bool newerThanLogin);

    // Search; the key matches literally inside the text.
    int GetSrchMsgPeriodCount(const std::string& key, int64_t from, int64_t to);
    int GetSrchMsgPeriodCountByRoom(const std::string& key, const std::string& id, int64_t from, int64_t to);
    std::vector<Orvan::MsgSearchItem> GetSrchMsgsTimePeriod(const std::string& key, int64_t from, int64_t to);
    std::vector<Orvan::MsgSearchItem>
    GetSrchMsgsTimePeriodByRoom(const std::string& key, const std::string& id, int64_t from, int64_t to);
    std::vector<Orvan::MsgSearchBrief> GetSrchMsgsBrief(const std::string& key, int64_t from, int64_t to);
    int64_t GetSrchMsgShiftTime(const std::string& key, int64_t begin, int64_t end, int64_t position, int n,
                                bool forward);
    int64_t GetSrchMsgShiftTimeByRoom(const std::string& key, const std::string& id, int64_t begin,
                                      int64_t end, int64_t position, int n, bool forward);
    int GetSearchResultCntON(const std::string& key, int64_t from, int64_t to, int64_t& newest,
                             int64_t& oldest);
    int GetSearchResultCntONByRoom(const std::string& key, const std::string& id, int64_t from, int64_t to,
                                   int64_t& newest, int64_t& oldest);

    // Cards and file records.
    int AddUserCard(const Orvan::UserCard& card);
    bool GetUserCard(int cardId, Orvan::UserCard& card);
    int AddOrgCard(const Orvan::OrgCard& card);
    bool GetOrgCard(int cardId, Orvan::OrgCard& card);
    int SaveFileInfo(Orvan::FileInfo& info);
    int AddFileInfoIfNew(Orvan::FileInfo& info);
    bool GetFileInfo(int fileId, Orvan::FileInfo& info);
    bool GetFileInfoByTransId(const std::string& transId, Orvan::FileInfo& info);
    int GetMsgFileId(const std::string& msgId);
    void GetFileInfoByMsgId(const std::string& msgId, Orvan::FileInfo& info);
    // The direct receives that the last open found still under way (an
    // earlier run ended during them) and failed: each one's local path and
    // transfer id, once.
    std::vector<std::pair<std::string, std::string>> TakeLeftReceives();

private:
    using Cache = std::map<std::string, RoomCacheEntry>;

    // Opens path when needed and writes its "-wal" back into the file; false
    // when it cannot be opened or a reader kept the write-back from completing.
    bool writeBackLog(const std::string& path);

    RoomCacheEntry* cached(const std::string& id);
    // Under the lock, on every change of a room's cached active state or of
    // its stored mark (every room: id null).
    void forgetActiveRoom(const std::string* id);
    void LoadRoomCacheEntry(const std::string& id, int type, int active, int64_t syncTime);
    void InsertRoomStat(const std::string& id, const RoomCacheEntry& stat);
    void InsertEmptyRoomStat(const Orvan::RoomInfo& info);
    void replaceMembers(const std::string& id, const std::vector<std::pair<uint32_t, int>>& members,
                        bool admins);
    void ReleaseMsgContent(const std::string& msgId);
    bool removableMediaFile(const std::string& path) const;
    int ReadRoomType(const std::string& id);
    // The room cache's statistics after a message was stored.
    void UpdateRoomStatAtAdd(const Orvan::RoomMsg& msg);
    // The room's statistics row from its cache entry.
    void writeRoomStat(const std::string& id);
    // Under the lock, inside a transaction: one message and its room's cached statistics.
    bool insertMsg(Orvan::RoomMsg& msg);
    using MemberReads = std::vector<std::pair<uint32_t, int64_t>>; // uid, latest_read
    // The other members' read marks when the room is a group room, else empty.
    MemberReads groupMemberReads(const std::string& id);
    static void FillOwnMsgReadState(Orvan::RoomMsg& msg, const MemberReads& reads);
    int64_t GetRoomUserLatestRead(const std::string& id, uint32_t uid);
    std::string ownUidText() const;
    int nextFreeId(const char* sql);
    std::vector<std::string> images(const char* sql, const std::string* id, const Orvan::MsgPlace& bound, int n,
                                    bool ascending, Orvan::MsgPlace& lower, Orvan::MsgPlace& upper);

    // Read states waiting for the next write (SetMsgsRead): stored once, by
    // whichever call has the lock first; stored is set once that committed.
    struct ReadBatch {
        std::vector<std::string> ids;
        int read = 0;
        std::vector<bool> shown;
        bool stored = false;
    };
    using ReadBatches = std::vector<std::shared_ptr<ReadBatch>>;
    // Under the lock, inside a transaction: writes the waiting read states.
    ReadBatches storePendingReads();
    // One acknowledged message's rows: true when its first row was stored
    // by this version.
    bool setStoredMsgRead(const std::string& msgId, int read);
    // Under the lock: the row number of an own message stored in sending, so
    // that its acknowledgement changes it without a lookup by id.
    void rememberSendingRow(const Orvan::RoomMsg& msg);
    void forgetSendingRow(const std::string& msgId);
    // After the transaction: tells their callers whether it committed.
    void endPendingReads(const ReadBatches& batches, bool committed);
    // SetMsgsRead's own transaction for what is waiting, under the lock.
    void storeWaitingReads();

    std::mutex pendingReadsMutex;
    std::condition_variable pendingReadsStored;
    ReadBatches pendingReads;
    std::map<std::string, int> pendingAlerts;
    Cache roomCache;
    // Own messages stored in sending by this connection: id to row number (0:
    // stored more than once, looked up by id). Under the lock.
    std::unordered_map<std::string, int64_t> sendingRows;
    // Rooms whose cache entry is stored and active: filled by StoredRoomActive
    // under the lock, emptied of a room whenever its entry changes.
    std::mutex activeRoomsMutex;
    std::set<std::string> activeRooms;
    std::string ownJid;
    std::vector<std::pair<std::string, std::string>> leftReceives;
};
