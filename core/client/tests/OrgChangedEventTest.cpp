/*
 * Checks the event that reports a change to an organisation: each change kind arrives with its
 * fixed number and otherwise empty fields, and the event can be freed through a base pointer.
 */
#include "core/client/OrgChangedEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace org_changed_event_test {
namespace {

struct ChangeCase {
    Orvan::DATA_CHANGE_TYPE change;
    int number;
};

class OrgChangedEventTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(OrgChangedEventTest, carriesItsChangeKindWithEmptyDefaults)
{
    OrgChangedEvent event(GetParam().change);
    EXPECT_EQ(event.Type(), 16);
    // The numbers are pinned, so reordering the enum breaks this test.
    EXPECT_EQ(static_cast<int>(event.change), GetParam().number);
    EXPECT_EQ(event.root_grpid, 0u);
    EXPECT_TRUE(event.name.empty());
    EXPECT_TRUE(event.IsOK());
    EXPECT_EQ(event.Data(), nullptr);
}

// The prefix keeps these cases in a suite Kinds/OrgChangedEventTest, apart from the plain TEST of
// the same name below.
INSTANTIATE_TEST_SUITE_P(Kinds, OrgChangedEventTest,
                         ::testing::Values(ChangeCase{Orvan::DATA_REMOVED, 0},
                                           ChangeCase{Orvan::DATA_ADDED, 1},
                                           ChangeCase{Orvan::DATA_CHANGED, 2}));

TEST(OrgChangedEventTest, deleteThroughTheBaseFreesTheName)
{
    // A name beyond the short-string buffer lives on the heap; the sanitizer
    // build reports it if Delete() skips the subclass's destructor.
    auto* event = new OrgChangedEvent(Orvan::DATA_ADDED);
    event->root_grpid = 77;
    event->name = std::string(200, 'x');
    OrvanEvent* base = event;
    EXPECT_EQ(base->Type(), OrvanEvent::ORG_CHANGED);
    base->Delete();
}

} // namespace
} // namespace org_changed_event_test
