#pragma once

#include "testing/net/FakeHttpMessage.h"

#include <string>

namespace devserver {

class DevCms;
class DevDirectory;
class DevOrgs;

// The organisation web pages that the client shows in its embedded browser,
// reached through the access address "/ent/index/access?token=...&uid=..."
// with the user's passport: the administration page (the user's
// organisations and their members) and, with "&act=cjzz", the creation form,
// which posts to "/ent/index/create" and founds the organisation.
class DevWeb {
public:
    DevWeb(DevDirectory& users, DevOrgs& orgs, DevCms& cms);

    ovtest::HttpReply answer(const ovtest::RecordedRequest& request);

private:
    ovtest::HttpReply access(const std::string& query);
    ovtest::HttpReply create(const std::string& form);
    std::string adminPage(uint32_t uid, const std::string& token, const std::string& note) const;
    std::string createForm(uint32_t uid, const std::string& token, const std::string& error,
                           const std::string& name) const;

    DevDirectory& m_users;
    DevOrgs& m_orgs;
    DevCms& m_cms;
};

} // namespace devserver
