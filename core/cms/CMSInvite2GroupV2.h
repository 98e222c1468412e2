#pragma once

#include "core/cms/CMSDataNotify.h"

// Notice: the user was invited into an organisation group.
class CMSInvite2GroupV2 : public CMSDataNotify {
public:
    CMSInvite2GroupV2() : CMSDataNotify(106) {}
    std::string ToJson() override { return std::string(); }
    bool Parse(const char* notice) override;

    userinfo_t from;
    userinfo_t to;
    org_t orginfo;
    group_t grpinfo;
    std::string name;
    member_context_t context;

private:
    bool ParseKeys(const Json::Value& raw);
};
