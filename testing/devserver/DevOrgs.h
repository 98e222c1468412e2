#pragma once

#include "testing/devserver/DevOrg.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

// The organisations of the development stack: the seeded one first, then
// those that users founded on the organisation web pages during the run.
// Organisations are never removed, so the pointers handed out stay valid.
class DevOrgs {
public:
    DevOrgs();

    DevOrg& seeded();
    // Null when there is none.
    DevOrg* byId(uint32_t orgid) const;
    DevOrg* byGroup(uint32_t grpid) const;
    // The organisations the user is a member of, oldest first.
    std::vector<DevOrg*> of(uint32_t uid) const;
    std::vector<DevOrg*> all() const;
    // A new organisation of that name with the user as its founder and administrator.
    DevOrg& found(const std::string& name, uint32_t uid, const std::string& userName, const std::string& mobile);

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<DevOrg>> m_orgs;
};

} // namespace devserver
