#include "testing/devserver/DevOrgs.h"

namespace devserver {

namespace {

// Ids of founded organisations and their root groups: above the seed's
// organisation and beyond the groups of the largest company seed.
constexpr uint32_t kFirstFoundedOrg = 101;
constexpr uint32_t kFirstFoundedGroup = 900001;
// Member ids of founded organisations: a range of their own each, beyond the
// seed's members (the largest company seed included).
constexpr uint32_t kFirstFoundedMid = 0x40000000;
constexpr uint32_t kFoundedMids = 0x100000;

} // namespace

DevOrgs::DevOrgs()
{
    m_orgs.push_back(std::make_unique<DevOrg>());
}

DevOrg& DevOrgs::seeded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return *m_orgs.front();
}

DevOrg* DevOrgs::byId(uint32_t orgid) const
{
    for (DevOrg* org : all())
        if (org->orgid() == orgid)
            return org;
    return nullptr;
}

DevOrg* DevOrgs::byGroup(uint32_t grpid) const
{
    for (DevOrg* org : all())
        if (org->hasGroup(grpid))
            return org;
    return nullptr;
}

std::vector<DevOrg*> DevOrgs::of(uint32_t uid) const
{
    std::vector<DevOrg*> orgs;
    for (DevOrg* org : all())
        if (org->hasMember(uid))
            orgs.push_back(org);
    return orgs;
}

std::vector<DevOrg*> DevOrgs::all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<DevOrg*> orgs;
    for (const auto& org : m_orgs)
        orgs.push_back(org.get());
    return orgs;
}

DevOrg& DevOrgs::found(const std::string& name, uint32_t uid, const std::string& userName,
                       const std::string& mobile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t n = static_cast<uint32_t>(m_orgs.size() - 1);
    auto org = std::make_unique<DevOrg>();
    org->found(kFirstFoundedOrg + n, kFirstFoundedGroup + n, kFirstFoundedMid + n * kFoundedMids, name, uid,
               userName, mobile);
    m_orgs.push_back(std::move(org));
    return *m_orgs.back();
}

} // namespace devserver
