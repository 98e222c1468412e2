#pragma once

#include "testing/devserver/DevSeed.h"

#include <cstdint>
#include <string>

#include <json/json.h>

namespace ovtest {
class FakeWorkServer;
}

namespace devserver {

class DevDirectory;

// The work-collaboration server of the development stack on the fake one:
// the seeded daily-log templates and work items, sent to the whole
// organisation. Requests whose passport is not the one issued at sign-in are
// refused (-14001).
class DevWork {
public:
    // Without seedWorks it starts with no templates and no works.
    DevWork(ovtest::FakeWorkServer& server, const DevDirectory& users, const Seed& seed, bool seedWorks);

private:
    std::string answer(const std::string& action, const Json::Value& envelope) const;
    Json::Value templates() const;
    Json::Value pull(const Json::Value& rawdata) const;
    Json::Value work(size_t index) const;

    const DevDirectory& m_users;
    Seed m_seed;
    uint64_t m_startMs;
};

} // namespace devserver
