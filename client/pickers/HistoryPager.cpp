#include "client/pickers/HistoryPager.h"

#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"

#include <algorithm>
#include <limits>

namespace {

// The remainder of a count over whole pages: a full page when it divides.
int lastPageSize(int count)
{
    const int rest = count % HistoryPager::kPageSize;
    return rest == 0 ? HistoryPager::kPageSize : rest;
}

int pageOf(int count)
{
    return std::max(0, std::min(count, HistoryPager::kPageSize));
}

bool before(const Orvan::MsgPlace& a, const Orvan::MsgPlace& b)
{
    return a.time < b.time || (a.time == b.time && a.row < b.row);
}

} // namespace

HistoryPager::HistoryPager(IMBusinessMngr* im) : m_im(im) {}

bool HistoryPager::atOldest() const
{
    return !before(m_oldest, m_start);
}

bool HistoryPager::atNewest() const
{
    return !before(m_end, m_newest);
}

void HistoryPager::setRoom(const std::string& roomId)
{
    m_room = roomId;
}

void HistoryPager::readRoomEnds()
{
    m_oldest = {};
    m_newest = {};
    if (m_im)
        m_im->GetRoomMsgEnds(m_room, m_oldest, m_newest);
}

// Each step finds at most a page of messages from its boundary; the room's
// messages are never counted through, which over a long history takes
// seconds. A shift past the room's end finds no place: the page then runs to
// that end.
void HistoryPager::recordStep(Step step)
{
    if (!m_im)
        return;
    readRoomEnds();
    switch (step) {
    case Last:
        m_start = m_im->GetMsgShiftPlace(m_room, m_newest, kPageSize, false);
        m_end = m_newest;
        break;
    case First:
        m_start = m_oldest;
        m_end = shiftedOr(m_oldest, kPageSize - 1, true, m_newest);
        break;
    case Next:
        m_start = m_end;
        m_end = shiftedOr(m_start, kPageSize - 1, true, m_newest);
        break;
    case Previous:
        m_end = m_start;
        m_start = m_im->GetMsgShiftPlace(m_room, m_end, kPageSize, false);
        break;
    }
}

Orvan::MsgPlace HistoryPager::shiftedOr(const Orvan::MsgPlace& from, int count, bool forward,
                                        const Orvan::MsgPlace& none) const
{
    const Orvan::MsgPlace place = m_im->GetMsgShiftPlace(m_room, from, count, forward);
    return place.time == 0 ? none : place;
}

bool HistoryPager::growRecord(bool older)
{
    if (!m_im)
        return false;
    readRoomEnds();
    if (older) {
        const int before = m_im->GetRoomMsgPlaceCnt(m_room, m_oldest, m_start, 2);
        if (before == 0)
            return false;
        m_start = m_im->GetMsgShiftPlace(m_room, m_start, before, false);
        return true;
    }
    const int after = m_im->GetRoomMsgPlaceCnt(m_room, m_end, m_newest, 2);
    if (after <= 1)
        return false;
    m_end = m_im->GetMsgShiftPlace(m_room, m_end, after - 1, true);
    return true;
}

void HistoryPager::recordContext(const std::string& msgId, int64_t time)
{
    if (!m_im)
        return;
    readRoomEnds();
    Orvan::MsgPlace place = m_im->GetMsgPlace(m_room, msgId);
    if (place.time == 0)
        place = {time, std::numeric_limits<int64_t>::max()};
    m_end = place;
    m_start = m_im->GetMsgShiftPlace(m_room, place, kPageSize, false);
}

std::vector<Orvan::RoomMsg> HistoryPager::recordMessages() const
{
    return m_im ? m_im->GetMsgsPlacePeriod(m_room, m_start, m_end) : std::vector<Orvan::RoomMsg>();
}

void HistoryPager::setSearch(const std::string& key, int scopeDays, const std::string& roomId)
{
    m_key = key;
    m_scopeDays = scopeDays;
    m_searchRoom = roomId;
    m_counted = false;
}

std::pair<int64_t, int64_t> HistoryPager::searchTimeRange(int scopeDays)
{
    const int64_t from = scopeDays <= 0 ? 0 : OHelper::DayStartMs(scopeDays);
    return {from, OHelper::GetServerTime()};
}

int HistoryPager::scopeDays(int scopeIndex)
{
    switch (scopeIndex) {
    case 1:
        return 30;
    case 2:
        return 90;
    case 3:
        return 365;
    default:
        return 0;
    }
}

int HistoryPager::searchCount()
{
    if (m_counted)
        return m_hits;
    m_oldest = {};
    m_newest = {};
    if (!m_im)
        return 0;
    const auto range = searchTimeRange(m_scopeDays);
    uint64_t newest = 0;
    uint64_t oldest = 0;
    m_hits = m_searchRoom.empty()
                 ? m_im->GetSearchResultCntON(m_key, range.first, range.second, newest, oldest)
                 : m_im->GetSearchResultCntONByRoom(m_key, m_searchRoom, range.first, range.second, newest,
                                                    oldest);
    m_oldest = {static_cast<int64_t>(oldest), 0};
    m_newest = {static_cast<int64_t>(newest), 0};
    m_counted = true;
    return m_hits;
}

// Counts hits from 1: the n-th hit from the time on (forward) or back; 0 when there is none.
int64_t HistoryPager::searchShift(int64_t from, int count, bool forward) const
{
    return m_searchRoom.empty()
               ? m_im->GetSrchMsgShiftTm(m_key, m_oldest.time, m_newest.time, from, count, forward)
               : m_im->GetSrchMsgShiftTmByRoom(m_key, m_searchRoom, m_oldest.time, m_newest.time, from, count,
                                               forward);
}

// A step finds at most a page of hits from its boundary instead of counting
// every hit up to the end, which over a long history takes seconds.
void HistoryPager::searchStep(Step step)
{
    const int count = searchCount();
    if (!m_im)
        return;
    switch (step) {
    case Last:
        m_start = {searchShift(m_newest.time, lastPageSize(count), false), 0};
        m_end = m_newest;
        break;
    case First:
        m_start = m_oldest;
        m_end = {searchShift(m_oldest.time, pageOf(count) - 1, true), 0};
        break;
    case Next:
        // The rest reaches the newest hit when it fits on the page.
        m_start = m_end;
        m_end = searchShift(m_start.time, kPageSize + 1, true) == 0
                    ? m_newest
                    : Orvan::MsgPlace{searchShift(m_start.time, kPageSize - 1, true), 0};
        break;
    case Previous: {
        // Fewer than a page before: the page starts at the oldest hit.
        m_end = m_start;
        const int64_t start = searchShift(m_end.time, kPageSize, false);
        m_start = start != 0 ? Orvan::MsgPlace{start, 0} : m_oldest;
        break;
    }
    }
}

bool HistoryPager::growSearch(bool older)
{
    searchCount();
    if (!m_im)
        return false;
    if (older) {
        if (m_start.time < m_oldest.time)
            return false;
        const int64_t start = searchShift(m_start.time, 2, false);
        m_start = start != 0 ? Orvan::MsgPlace{start, 0} : m_oldest;
        return true;
    }
    const int64_t end = searchShift(m_end.time, 2, true);
    if (end == 0)
        return false;
    m_end = {end, 0};
    return true;
}

std::vector<Orvan::MsgSearchItem> HistoryPager::searchHits() const
{
    if (!m_im)
        return {};
    return m_searchRoom.empty()
               ? m_im->GetSrchMsgsTimePeriod(m_key, m_start.time, m_end.time)
               : m_im->GetSrchMsgsTimePeriodByRoom(m_key, m_searchRoom, m_start.time, m_end.time);
}
