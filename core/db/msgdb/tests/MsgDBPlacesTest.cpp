#include "MsgDBFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace msg_db_places_test {

namespace {

constexpr int kPage = 20;

std::vector<std::string> ids(const std::vector<Orvan::RoomMsg>& msgs)
{
    std::vector<std::string> out;
    for (const Orvan::RoomMsg& msg : msgs)
        out.push_back(msg.id);
    return out;
}

struct GroupCase {
    const char* name;
    int group;
};

// Five messages a millisecond apart, then a group stored within one
// millisecond, then seven more: newest-first pages of 20 end inside the group
// for every size from 14 up.
class MsgDBPlacesTest : public MsgDBFixture, public ::testing::WithParamInterface<GroupCase> {
protected:
    // The ids in the order stored, round robin over the rooms given; a
    // picture's text is its id.
    std::vector<std::string> fill(const std::vector<std::string>& rooms, int type = 1)
    {
        std::vector<int64_t> times;
        for (int i = 0; i < 5; ++i)
            times.push_back(1000 + i);
        times.insert(times.end(), GetParam().group, 2000);
        for (int i = 0; i < 7; ++i)
            times.push_back(3000 + i);
        std::vector<std::string> stored;
        for (size_t i = 0; i < times.size(); ++i) {
            stored.push_back("m" + std::to_string(i));
            addMsg(stored.back(), rooms[i % rooms.size()], times[i], i % 3 ? 7 : 0, type, stored.back());
        }
        return stored;
    }
    static std::vector<std::string> newestFirst(std::vector<std::string> stored)
    {
        std::reverse(stored.begin(), stored.end());
        return stored;
    }
};

// The first page as a conversation opens it, then older pages from the place
// of the oldest message shown.
TEST_P(MsgDBPlacesTest, olderPagesHoldEveryMessageOnceInOrder)
{
    saveRoom("r@im", 1);
    const std::vector<std::string> stored = fill({"r@im"});
    std::vector<Orvan::RoomMsg> shown;
    db.GetMsgsOlderThanTime("r@im", kPage, 0, shown);
    ASSERT_FALSE(shown.empty());
    Orvan::MsgPlace place = db.GetMsgPlace("r@im", shown.back().id);
    int pages = 1;
    for (;;) {
        std::vector<Orvan::RoomMsg> page;
        db.GetMsgsOlderThanPlace("r@im", kPage, place, page);
        if (page.empty())
            break;
        ASSERT_LE(page.size(), size_t(kPage));
        ASSERT_EQ(place.time, page.back().time);
        shown.insert(shown.end(), page.begin(), page.end());
        ++pages;
    }
    EXPECT_EQ(ids(shown), newestFirst(stored));
    EXPECT_EQ(pages, (int(stored.size()) + kPage - 1) / kPage);
}

TEST_P(MsgDBPlacesTest, massMessagePagesOfEveryMassRoomHoldEachOnce)
{
    saveRoom("mass1", 5);
    saveRoom("mass2", 5);
    saveRoom("1@im", 1);
    addMsg("chat", "1@im", 2000, 0);
    const std::vector<std::string> stored = fill({"mass1", "mass2"});
    std::vector<Orvan::RoomMsg> shown;
    Orvan::MsgPlace place;
    for (std::vector<Orvan::RoomMsg> page; !(page = db.GetMultiSendMsgsOlderThanPlace(place, kPage)).empty();)
        shown.insert(shown.end(), page.begin(), page.end());
    EXPECT_EQ(ids(shown), newestFirst(stored));
}

// Closed ranges between places, as the history pages move: a page of 20 from
// a place, the next from the message after its end.
TEST_P(MsgDBPlacesTest, rangesBetweenPlacesCoverTheRoomInOrder)
{
    saveRoom("r@im", 1);
    const std::vector<std::string> stored = fill({"r@im"});
    Orvan::MsgPlace oldest;
    Orvan::MsgPlace newest;
    db.GetRoomMsgEnds("r@im", oldest, newest);
    std::vector<Orvan::RoomMsg> shown;
    for (Orvan::MsgPlace start = oldest; start.time != 0;) {
        Orvan::MsgPlace end = db.GetMsgShiftPlace("r@im", start, kPage - 1, true);
        if (end.time == 0)
            end = newest;
        const std::vector<Orvan::RoomMsg> page = db.GetMsgsPlacePeriod("r@im", start, end);
        ASSERT_EQ(db.GetRoomMsgPlaceCount("r@im", start, end), int(page.size()));
        ASSERT_EQ(db.GetMsgShiftPlace("r@im", end, int(page.size()) - 1, false).row, start.row);
        shown.insert(shown.end(), page.begin(), page.end());
        start = db.GetMsgShiftPlace("r@im", end, 1, true);
    }
    EXPECT_EQ(ids(shown), stored);
}

// Counts that stop at a bound: older than each message (none: all), and
// between two places, each the full count up to the bound; the offline
// messages of the room are added to the older ones.
TEST_P(MsgDBPlacesTest, boundedCountsStopAtTheirBound)
{
    saveRoom("r@im", 1);
    const std::vector<std::string> stored = fill({"r@im"});
    const int total = int(stored.size());
    Orvan::MsgPlace oldest;
    Orvan::MsgPlace newest;
    db.GetRoomMsgEnds("r@im", oldest, newest);
    for (int atMost : {1, kPage, total, total + 1}) {
        SCOPED_TRACE(atMost);
        EXPECT_EQ(db.GetCountOfRoomMsgsOlderThan("r@im", Orvan::MsgPlace(), atMost), std::min(total, atMost));
        EXPECT_EQ(db.GetRoomMsgPlaceCount("r@im", oldest, newest, atMost), std::min(total, atMost));
        for (int i = 0; i < total; ++i) {
            const Orvan::MsgPlace place = db.GetMsgPlace("r@im", stored[i]);
            // Stored in time order: the older ones are those stored before.
            ASSERT_EQ(db.GetCountOfRoomMsgsOlderThan("r@im", place, atMost), std::min(i, atMost)) << i;
        }
    }
    db.SetRoomOfflineInfo("r@im", 1, 7, 0);
    EXPECT_EQ(db.GetCountOfRoomMsgsOlderThan("r@im", Orvan::MsgPlace(), 1), 1 + 7);
    EXPECT_EQ(db.GetCountOfRoomMsgsOlderThan("empty@im", Orvan::MsgPlace(), 5), 0);
}

INSTANTIATE_TEST_SUITE_P(Groups, MsgDBPlacesTest,
                         ::testing::Values(GroupCase{"one", 1}, GroupCase{"nineteen", 19},
                                           GroupCase{"twenty", 20}, GroupCase{"twentyOne", 21},
                                           GroupCase{"fortyFive", 45}),
                         [](const auto& info) { return std::string(info.param.name); });

// The picture viewer's steps from each picture's place, one picture at a
// time, and pages of pictures from the oldest on: each picture is reached
// once, in the order stored, and the window ends at the picture reached.
using ImageStep = std::vector<std::string> (MsgDB::*)(const std::string&, Orvan::MsgPlace&, Orvan::MsgPlace&, int);
using MassImageStep = std::vector<std::string> (MsgDB::*)(Orvan::MsgPlace&, Orvan::MsgPlace&, int);

template <class Step, class PlaceOf>
void expectPictureSteps(const std::vector<std::string>& stored, Step next, Step last, PlaceOf placeOf)
{
    for (size_t i = 0; i < stored.size(); ++i) {
        const Orvan::MsgPlace here = placeOf(stored[i]);
        ASSERT_NE(here.time, 0) << stored[i];
        for (const bool forward : {true, false}) {
            Orvan::MsgPlace lower = here;
            Orvan::MsgPlace upper = here;
            const std::vector<std::string> texts = (forward ? next : last)(lower, upper, 1);
            const size_t to = forward ? i + 1 : i - 1;
            if (to >= stored.size()) {
                EXPECT_TRUE(texts.empty()) << stored[i];
                EXPECT_EQ(lower.row, here.row);
                EXPECT_EQ(upper.row, here.row);
                continue;
            }
            ASSERT_EQ(texts, std::vector<std::string>{stored[to]}) << stored[i] << (forward ? " next" : " last");
            EXPECT_EQ(lower.row, placeOf(stored[to]).row);
            EXPECT_EQ(upper.row, lower.row);
        }
    }
    std::vector<std::string> paged;
    Orvan::MsgPlace lower = placeOf(stored.front());
    Orvan::MsgPlace upper = lower;
    paged.push_back(stored.front());
    for (std::vector<std::string> page; !(page = next(lower, upper, kPage)).empty();) {
        paged.insert(paged.end(), page.begin(), page.end());
        ASSERT_EQ(upper.row, placeOf(paged.back()).row);
    }
    EXPECT_EQ(paged, stored);
}

TEST_P(MsgDBPlacesTest, pictureStepsReachEveryPictureOfAMillisecondOnce)
{
    saveRoom("r@im", 1);
    const std::vector<std::string> stored = fill({"r@im"}, 6);
    const auto step = [this](ImageStep method) {
        return [this, method](Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n) {
            return (db.*method)("r@im", lower, upper, n);
        };
    };
    expectPictureSteps(stored, step(&MsgDB::GetNextImages), step(&MsgDB::GetLastImages),
                       [this](const std::string& id) { return db.GetMsgPlace("r@im", id); });
}

TEST_P(MsgDBPlacesTest, massPictureStepsReachEveryPictureOfEveryMassRoomOnce)
{
    saveRoom("mass1", 5);
    saveRoom("mass2", 5);
    saveRoom("1@im", 1);
    addMsg("chat", "1@im", 2000, 0, 6, "chat");
    const std::vector<std::string> stored = fill({"mass1", "mass2"}, 6);
    const auto step = [this](MassImageStep method) {
        return [this, method](Orvan::MsgPlace& lower, Orvan::MsgPlace& upper, int n) {
            return (db.*method)(lower, upper, n);
        };
    };
    expectPictureSteps(stored, step(&MsgDB::GetNextImagesByRoomType), step(&MsgDB::GetLastImagesByRoomType),
                       [this](const std::string& id) { return db.GetMultiSendMsgPlace(id); });
    EXPECT_EQ(db.GetMultiSendMsgPlace("chat").time, 0);
}

class MsgDBPlaceEdgeTest : public MsgDBFixture {};

TEST_F(MsgDBPlaceEdgeTest, unknownMessagesAndEmptyRoomsHaveNoPlace)
{
    saveRoom("r@im", 1);
    addMsg("a", "r@im", 10, 7);
    EXPECT_EQ(db.GetMsgPlace("r@im", "b").time, 0);
    EXPECT_EQ(db.GetMsgPlace("other@im", "a").time, 0);
    EXPECT_EQ(db.GetMsgPlace("r@im", "a").time, 10);
    Orvan::MsgPlace oldest{1, 1};
    Orvan::MsgPlace newest{1, 1};
    db.GetRoomMsgEnds("empty@im", oldest, newest);
    EXPECT_EQ(oldest.time + newest.time, 0);
    Orvan::MsgPlace place;
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanPlace("empty@im", kPage, place, page);
    EXPECT_TRUE(page.empty());
    EXPECT_EQ(db.GetMsgShiftPlace("r@im", db.GetMsgPlace("r@im", "a"), 1, true).time, 0);
}

} // namespace

} // namespace msg_db_places_test
