#pragma once

#include "core/client/OrvanEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ovtest {

// One row of an event table: how to make the event and the type it carries.
struct EventTypeCase {
    const char* name;
    std::function<OrvanEvent*()> make;
    int type;
};

// A new event carries its type, no error and no data, and frees itself.
inline void expectNewEvent(const EventTypeCase& c)
{
    OrvanEvent* event = c.make();
    EXPECT_EQ(c.type, event->Type());
    EXPECT_TRUE(event->IsOK());
    EXPECT_EQ(nullptr, event->Data());
    event->Delete();
}

inline std::string eventCaseName(const ::testing::TestParamInfo<EventTypeCase>& info)
{
    return info.param.name;
}

} // namespace ovtest
