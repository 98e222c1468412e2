#pragma once

#include "core/cms/CMSDataNotify.h"

// Notice: an organisation's structure changed on the server.
class CMSStructGroupChanged : public CMSDataNotify {
public:
    CMSStructGroupChanged() : CMSDataNotify(104) {}
    std::string ToJson() override { return std::string(); }
    bool Parse(const char* notice) override;

    uint32_t orgid = 0;
    uint32_t grpid = 0;
    uint64_t version = 0;
};
