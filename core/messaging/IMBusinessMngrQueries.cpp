// Message and room queries: answered from the message store.
#include "core/messaging/IMBusinessMngr.h"

#include "core/db/msgdb/MsgDB.h"

// Answers queries about rooms, messages, searches, pictures and cards by passing them to the MsgDB
// that Db() returns. The store pointer is fetched anew on each call and may be null; the caller
// then gets an empty list, a default place, 0 or false, which looks the same as a store that found
// nothing. Results returned through reference parameters need more care, since most of them keep
// the caller's old values when there is no store. Fetching the latest messages and counting the
// waiting ones also call RequestOfflineMsgs first, so those two do more than read.
std::vector<Orvan::RoomInfo> IMBusinessMngr::GetRoomList()
{
    MsgDB* db = Db();
    return db ? db->GetRoomList() : std::vector<Orvan::RoomInfo>();
}

std::vector<Orvan::RoomInfo> IMBusinessMngr::GetGroupChatByNameKey(const std::string& key)
{
    MsgDB* db = Db();
    return db ? db->GetGroupChatsByNameKey(key) : std::vector<Orvan::RoomInfo>();
}

std::vector<Orvan::RoomInfo> IMBusinessMngr::GetUserInGrpRooms(uint32_t uid)
{
    MsgDB* db = Db();
    return db ? db->GetUserInGrpRooms(uid) : std::vector<Orvan::RoomInfo>();
}

std::vector<uint32_t> IMBusinessMngr::GetLatestContacts()
{
    MsgDB* db = Db();
    return db ? db->GetLatestContacts() : std::vector<uint32_t>();
}

// False means either no store or that the store's own lookup gave false. Without a store info is
// not written, so read it only after true.
bool IMBusinessMngr::GetRoomInfo(const std::string& room_id, Orvan::RoomInfo& info)
{
    MsgDB* db = Db();
    return db && db->GetRoomInfo(room_id, info);
}

// The 0 for a missing store comes back as a plain number, so a caller that compares it with a room
// type cannot tell it from a type the store reported as 0.
int32_t IMBusinessMngr::GetRoomType(const std::string& room_id)
{
    MsgDB* db = Db();
    return db ? db->GetRoomType(room_id) : 0;
}

int32_t IMBusinessMngr::GetCountOfUnreadMsgs(const std::string& room_id)
{
    MsgDB* db = Db();
    return db ? db->GetCountOfUnreadMsgs(room_id) : 0;
}

int32_t IMBusinessMngr::GetCountOfRoomOfflineMsgs(const std::string& room_id)
{
    MsgDB* db = Db();
    return db ? db->GetRoomOfflineMsgCount(room_id) : 0;
}

// The && skips the lookup when there is no store, which leaves msg as the caller passed it.
bool IMBusinessMngr::GetLatestMsg(const std::string& room_id, Orvan::RoomMsg& msg)
{
    MsgDB* db = Db();
    return db && db->GetLatestMsg(room_id, msg);
}

int32_t IMBusinessMngr::GetCountOfRoomMsgs(const std::string& room_id)
{
    MsgDB* db = Db();
    return db ? db->GetCountOfRoomMsgs(room_id) : 0;
}

void IMBusinessMngr::GetRoomMsgONestTm(const std::string& room_id, int64_t& oldest, int64_t& newest)
{
    // Without a store both times keep what the caller had in them, so set them before the call.
    // GetRoomMsgEnds differs here: it clears its outputs first.
    if (MsgDB* db = Db())
        db->GetRoomMsgNewestOldestTime(room_id, oldest, newest);
}

// A result of 0 also stands for a missing store, so check for it before using the value as a time
// to page from.
int64_t IMBusinessMngr::GetMsgShiftTm(const std::string& room_id, int64_t time, int count, bool forward)
{
    MsgDB* db = Db();
    return db ? db->GetMsgShiftTime(room_id, time, count, forward) : 0;
}

int64_t IMBusinessMngr::GetSrchMsgShiftTm(const std::string& key, int64_t begin, int64_t end, int64_t from,
                                          int count, bool forward)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgShiftTime(key, begin, end, from, count, forward) : 0;
}

// Same contract as GetSrchMsgShiftTm with the search bound to one room; the key comes first and
// the room second, and as both are strings the compiler will not catch a swap.
int64_t IMBusinessMngr::GetSrchMsgShiftTmByRoom(const std::string& key, const std::string& room_id,
                                                int64_t begin, int64_t end, int64_t from, int count,
                                                bool forward)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgShiftTimeByRoom(key, room_id, begin, end, from, count, forward) : 0;
}

int32_t IMBusinessMngr::GetRoomMsgPeriodCnt(const std::string& room_id, int64_t begin, int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetRoomMsgPeriodCount(room_id, begin, end) : 0;
}

int32_t IMBusinessMngr::GetSrchMsgPeriodCnt(const std::string& key, int64_t begin, int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgPeriodCount(key, begin, end) : 0;
}

int32_t IMBusinessMngr::GetSrchMsgPeriodCntByRoom(const std::string& key, const std::string& room_id,
                                                  int64_t begin, int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgPeriodCountByRoom(key, room_id, begin, end) : 0;
}

void IMBusinessMngr::GetMsgsOlderThanTime(const std::string& room_id, int count, int64_t time,
                                          std::vector<Orvan::RoomMsg>& msgs)
{
    // There is no return value to show that the store was missing; msgs simply stays as it was
    // passed in, including entries it already held.
    if (MsgDB* db = Db())
        db->GetMsgsOlderThanTime(room_id, count, time, msgs);
}

std::vector<Orvan::RoomMsg> IMBusinessMngr::GetMsgsNewerThanTime(const std::string& room_id, int count,
                                                                 int64_t time)
{
    MsgDB* db = Db();
    return db ? db->GetMsgsNewerThanTime(room_id, count, time) : std::vector<Orvan::RoomMsg>();
}

std::vector<Orvan::RoomMsg> IMBusinessMngr::GetMsgsTimePeriod(const std::string& room_id, int64_t begin,
                                                              int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetMsgsTimePeriod(room_id, begin, end) : std::vector<Orvan::RoomMsg>();
}

std::vector<Orvan::MsgSearchItem> IMBusinessMngr::GetSrchMsgsTimePeriod(const std::string& key, int64_t begin,
                                                                        int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgsTimePeriod(key, begin, end) : std::vector<Orvan::MsgSearchItem>();
}

std::vector<Orvan::MsgSearchItem> IMBusinessMngr::GetSrchMsgsTimePeriodByRoom(const std::string& key,
                                                                              const std::string& room_id,
                                                                              int64_t begin, int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgsTimePeriodByRoom(key, room_id, begin, end)
              : std::vector<Orvan::MsgSearchItem>();
}

std::vector<Orvan::MsgSearchBrief> IMBusinessMngr::GetSrchMsgsBrief(const std::string& key, int64_t begin,
                                                                    int64_t end)
{
    MsgDB* db = Db();
    return db ? db->GetSrchMsgsBrief(key, begin, end) : std::vector<Orvan::MsgSearchBrief>();
}

// Looks a message up by its id alone, with no room needed. On false for a missing store msg is
// untouched.
bool IMBusinessMngr::GetRoomMsg(const std::string& msg_id, Orvan::RoomMsg& msg)
{
    MsgDB* db = Db();
    return db && db->GetMsg(msg_id, msg);
}

bool IMBusinessMngr::GetRoomIdByMsgId(const std::string& msg_id, std::string& room_id)
{
    MsgDB* db = Db();
    return db && db->GetRoomIdByMsgId(msg_id, room_id);
}

bool IMBusinessMngr::GetMsgIsVerToShowGrpRd(const std::string& msg_id)
{
    MsgDB* db = Db();
    // The && reduces whatever GetMsgVersion returns to yes or no, so the version itself does not
    // reach the caller.
    return db && db->GetMsgVersion(msg_id);
}

namespace {

// Pictures after (next) or before the window: over every mass-message room
// when the room is the mass-message domain.
std::vector<std::string> images(MsgDB* db, const std::string& room_id, Orvan::MsgPlace& first,
                                Orvan::MsgPlace& last, int count, bool next)
{
    // Both callers pass Db() on unchecked, so this one test covers them. It leaves first and last
    // as they were.
    if (!db)
        return {};
    // The mass-message id stands for many rooms, so the store is asked by room type and room_id is
    // not passed on.
    if (room_id == IMBusinessMngr::GetMassChatJid())
        return next ? db->GetNextImagesByRoomType(first, last, count)
                    : db->GetLastImagesByRoomType(first, last, count);
    // The window ends are handed over by non-const reference, so the store can move them; callers
    // should expect first and last to differ after the call.
    return next ? db->GetNextImages(room_id, first, last, count) : db->GetLastImages(room_id, first, last, count);
}

} // namespace

std::vector<std::string> IMBusinessMngr::GetNextImages(const std::string& room_id, Orvan::MsgPlace& first,
                                                       Orvan::MsgPlace& last, int count)
{
    return images(Db(), room_id, first, last, count, true);
}

std::vector<std::string> IMBusinessMngr::GetLastImages(const std::string& room_id, Orvan::MsgPlace& first,
                                                       Orvan::MsgPlace& last, int count)
{
    return images(Db(), room_id, first, last, count, false);
}

void IMBusinessMngr::GetLatestMsgs(const std::string& room_id, int& count, std::vector<Orvan::RoomMsg>& msgs)
{
    // The offline request goes out before the store is read. Use GetLatestMsgs_Light directly
    // where that request is not wanted.
    RequestOfflineMsgs(room_id);
    GetLatestMsgs_Light(room_id, count, msgs);
}

void IMBusinessMngr::GetLatestMsgs_Light(const std::string& room_id, int& count,
                                         std::vector<Orvan::RoomMsg>& msgs)
{
    MsgDB* db = Db();
    if (!db)
        return;
    // The room's limit can only lower the request, and only when it is positive. With count 50, a
    // limit of 20 gives 20, while a limit of 80 or 0 leaves 50. As count is a reference, the
    // caller sees the lowered number.
    const int limit = db->GetRoomMsgLoadLimit(room_id);
    if (limit > 0 && limit < count)
        count = limit;
    // The latest messages come from the older-than query with time 0, so this method depends on
    // how the store reads 0 as a bound.
    db->GetMsgsOlderThanTime(room_id, count, 0, msgs);
}

int32_t IMBusinessMngr::TryMsgsOlderThanTime(const std::string& room_id, int count, int64_t)
{
    RequestOfflineMsgs(room_id);
    MsgDB* db = Db();
    const int waiting = db ? db->GetRoomOfflineMsgCount(room_id) : 0;
    // Gives the offline messages left over beyond count, held at 0. With 30 waiting and a count of
    // 20 the result is 10; with 15 waiting the difference is -5 and the result 0. No store counts
    // as 0 waiting.
    return waiting - count > 0 ? waiting - count : 0;
}

Orvan::MsgPlace IMBusinessMngr::GetMsgPlace(const std::string& room_id, const std::string& msg_id)
{
    MsgDB* db = Db();
    if (!db)
        return {};
    // Messages of the mass-message room are found by message id only, as that id names no single
    // room in the store; other rooms need both ids.
    if (room_id == GetMassChatJid())
        return db->GetMultiSendMsgPlace(msg_id);
    return db->GetMsgPlace(room_id, msg_id);
}

void IMBusinessMngr::GetMsgsOlderThanPlace(const std::string& room_id, int count, Orvan::MsgPlace& place,
                                           std::vector<Orvan::RoomMsg>& msgs)
{
    // The place is passed by non-const reference, so the store may change it. Keep a copy if the
    // starting point is needed later.
    if (MsgDB* db = Db())
        db->GetMsgsOlderThanPlace(room_id, count, place, msgs);
}

void IMBusinessMngr::GetRoomMsgEnds(const std::string& room_id, Orvan::MsgPlace& oldest,
                                    Orvan::MsgPlace& newest)
{
    // Both ends are cleared before the store is tried, so old values of the caller cannot pass for
    // a result when there is no store.
    oldest = {};
    newest = {};
    if (MsgDB* db = Db())
        db->GetRoomMsgEnds(room_id, oldest, newest);
}

Orvan::MsgPlace IMBusinessMngr::GetMsgShiftPlace(const std::string& room_id, const Orvan::MsgPlace& from,
                                                 int count, bool forward)
{
    MsgDB* db = Db();
    // A default MsgPlace is the answer without a store, the same value GetMsgPlace gives in that
    // case.
    return db ? db->GetMsgShiftPlace(room_id, from, count, forward) : Orvan::MsgPlace();
}

int32_t IMBusinessMngr::GetRoomMsgPlaceCnt(const std::string& room_id, const Orvan::MsgPlace& from,
                                           const Orvan::MsgPlace& to)
{
    MsgDB* db = Db();
    return db ? db->GetRoomMsgPlaceCount(room_id, from, to) : 0;
}

// The extra atMost is handed to the store as a bound for the count, so a caller that only needs to
// know whether a number is reached should take this overload.
int32_t IMBusinessMngr::GetRoomMsgPlaceCnt(const std::string& room_id, const Orvan::MsgPlace& from,
                                           const Orvan::MsgPlace& to, int atMost)
{
    MsgDB* db = Db();
    return db ? db->GetRoomMsgPlaceCount(room_id, from, to, atMost) : 0;
}

int32_t IMBusinessMngr::GetCountOfRoomMsgsOlderThan(const std::string& room_id, const Orvan::MsgPlace& place,
                                                    int atMost)
{
    MsgDB* db = Db();
    return db ? db->GetCountOfRoomMsgsOlderThan(room_id, place, atMost) : 0;
}

std::vector<Orvan::RoomMsg> IMBusinessMngr::GetMsgsPlacePeriod(const std::string& room_id,
                                                               const Orvan::MsgPlace& from,
                                                               const Orvan::MsgPlace& to)
{
    MsgDB* db = Db();
    return db ? db->GetMsgsPlacePeriod(room_id, from, to) : std::vector<Orvan::RoomMsg>();
}

// card is filled by the store only; without one the result is false and card keeps its old
// content.
bool IMBusinessMngr::GetUserCard(int card_id, Orvan::UserCard& card)
{
    MsgDB* db = Db();
    return db && db->GetUserCard(card_id, card);
}

bool IMBusinessMngr::GetOrgCard(int card_id, Orvan::OrgCard& card)
{
    MsgDB* db = Db();
    return db && db->GetOrgCard(card_id, card);
}

int IMBusinessMngr::GetSearchResultCntON(const std::string& key, uint64_t from, uint64_t to, uint64_t& last,
                                         uint64_t& first)
{
    MsgDB* db = Db();
    // Leaves before last and first are assigned, so on this path they keep the caller's values
    // while the count is 0.
    if (!db)
        return 0;
    // The store works with signed times and the interface with unsigned ones, hence the locals and
    // casts. Starting at 0 gives the caller 0 for both if the store writes neither.
    int64_t newest = 0;
    int64_t oldest = 0;
    const int count =
        db->GetSearchResultCntON(key, static_cast<int64_t>(from), static_cast<int64_t>(to), newest, oldest);
    // Mind the pairing: last takes the newest time and first the oldest, in the order the store's
    // parameters have.
    last = static_cast<uint64_t>(newest);
    first = static_cast<uint64_t>(oldest);
    return count;
}

int IMBusinessMngr::GetSearchResultCntONByRoom(const std::string& key, const std::string& room_id,
                                               uint64_t from, uint64_t to, uint64_t& last, uint64_t& first)
{
    MsgDB* db = Db();
    if (!db)
        return 0;
    // Uses the same signed locals as GetSearchResultCntON; keep the two methods alike when the
    // conversion or the pairing of newest with last changes.
    int64_t newest = 0;
    int64_t oldest = 0;
    const int count = db->GetSearchResultCntONByRoom(key, room_id, static_cast<int64_t>(from),
                                                     static_cast<int64_t>(to), newest, oldest);
    last = static_cast<uint64_t>(newest);
    first = static_cast<uint64_t>(oldest);
    return count;
}

int IMBusinessMngr::GetCountOfMultiSendMsgs()
{
    MsgDB* db = Db();
    return db ? db->GetCountOfMultiSendMsgs() : 0;
}
