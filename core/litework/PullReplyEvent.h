#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>
#include <vector>

// Replies of a reply pull; a failed pull carries its code as the error code.
class ORVANCORE_API PullReplyEvent : public OrvanEvent {
public:
    PullReplyEvent();
    ~PullReplyEvent() override;

    int64_t workid = 0;
    int32_t pulltype = 0; // ov::litework::reply_pull_type
    std::string reqid;
    std::vector<int64_t> replyids; // ascending
    std::vector<int64_t> removedreplyids;
};
