#include "core/messaging/UploadOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace upload_order_test {

namespace {

// Three messages of a room and one of another room, readied in the case's
// order; "-" before a place gives it up (its upload task was dropped unrun).
struct OrderCase {
    const char* name;
    std::vector<std::string> readied;
    std::vector<std::string> gone; // after each readying, what has gone so far
};

class UploadOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(UploadOrderTest, aRoomsMessagesGoInTheOrderTheyJoinedWhateverTheOrderTheyAreReady)
{
    UploadOrder order;
    const std::vector<uint64_t> places{order.Join("a"), order.Join("a"), order.Join("a")};
    EXPECT_EQ((std::vector<uint64_t>{0, 1, 2}), places);
    EXPECT_EQ(0u, order.Join("b"));

    std::string gone;
    for (size_t i = 0; i < GetParam().readied.size(); ++i) {
        const std::string& step = GetParam().readied[i];
        const bool dropped = step[0] == '-';
        const std::string name = dropped ? step.substr(1) : step;
        const std::string room = name.substr(0, 1);
        const uint64_t place = std::stoul(name.substr(1));
        order.Ready(
            room, place, dropped ? UploadOrder::Release() : [&gone, name] { gone += name + " "; });
        EXPECT_EQ(GetParam().gone[i], gone) << "after " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, UploadOrderTest,
    ::testing::Values(
        OrderCase{"inOrder", {"a0", "a1", "a2"}, {"a0 ", "a0 a1 ", "a0 a1 a2 "}},
        OrderCase{"lastFirst", {"a2", "a1", "a0"}, {"", "", "a0 a1 a2 "}},
        OrderCase{"middleLast", {"a0", "a2", "a1"}, {"a0 ", "a0 ", "a0 a1 a2 "}},
        OrderCase{"otherRoomsDoNotWait", {"a1", "b0", "a0", "a2"}, {"", "b0 ", "b0 a0 a1 ", "b0 a0 a1 a2 "}},
        OrderCase{"aDroppedPlaceHoldsNothingUp", {"a2", "a1", "-a0"}, {"", "", "a1 a2 "}},
        OrderCase{"aDroppedLaterPlace", {"-a1", "a2", "a0"}, {"", "", "a0 a2 "}}),
    [](const auto& info) { return std::string(info.param.name); });

// A room whose line has emptied starts again from its next place.
TEST(UploadOrderLineTest, aRoomUsedAgainAfterItsLineEmptiedKeepsItsOrder)
{
    UploadOrder order;
    std::string gone;
    order.Ready("a", order.Join("a"), [&] { gone += "first "; });
    const uint64_t second = order.Join("a");
    const uint64_t third = order.Join("a");
    order.Ready("a", third, [&] { gone += "third "; });
    EXPECT_EQ("first ", gone);
    order.Ready("a", second, [&] { gone += "second "; });
    EXPECT_EQ("first second third ", gone);
}

} // namespace

} // namespace upload_order_test
