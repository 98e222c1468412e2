#pragma once

#include "core/litework/LwRecords.h"

#include <cstdint>
#include <string>

// The JSON documents that a posted work or reply carries to the server, as
// styled JSON text.
class LwPostDocuments {
public:
    // The content of a work (attribute 102): version, origin, summary, html,
    // emoticons and attachments.
    static std::string WorkContent(const LWCORE::LW_ARTICLE_DATA& work);
    // The content of a reply (attribute 201): version, origin, html, image
    // URLs, mentions (by ascending uid) and attachments.
    static std::string ReplyContent(const LWCORE::LW_REPLY_DATA& reply);
    // A task's deadline and reminder advance (attribute 2101); the deadline
    // travels as decimal text.
    static std::string TaskSchedule(int64_t expires, int32_t advance);
};
