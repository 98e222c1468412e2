#pragma once

#include "core/im/IMData.h"

#include <string>
#include <vector>

// Offline-store records (category 12000).

class ORVANCORE_API IMDataOffline : public IMData {
public:
    explicit IMDataOffline(int32_t subType);
    ~IMDataOffline() override;
};

// Conversations with stored messages, each with a first batch.
class ORVANCORE_API IMOfflineListData : public IMDataOffline {
public:
    IMOfflineListData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    int32_t messageCount = 0;
    int32_t userCount = 0;
    std::vector<offline_t> conversations;
};

// The next stored batch of one conversation.
class ORVANCORE_API IMOfflineDetailData : public IMDataOffline {
public:
    IMOfflineDetailData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string requestType;
    std::string requestConversation;
    offline_t answer;
    std::string lastMessageId;
};

// Read position of one conversation, sent to and pushed from the store.
class ORVANCORE_API IMOfflineUpdateData : public IMDataOffline {
public:
    IMOfflineUpdateData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string conversationType;
    std::string conversation;
    std::string messageId;
    uint64_t timestamp = 0;
    int32_t subLabel = 0;
    int64_t replyId = 0;
    int64_t workId = 0;
};

// Confirms that one batch has been taken over.
class ORVANCORE_API IMOfflineConfirmData : public IMDataOffline {
public:
    IMOfflineConfirmData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    std::string conversationType;
    std::string conversation;
    uint64_t startTime = 0;
    uint64_t endTime = 0;
    int32_t echoCount = 0;
    bool fromDetail = false; // not sent
};

// A new IMOfflineUpdateData for an "offline"/"update" action; else none.
ORVANCORE_API IMData* CreateOfflineUpdateFromMessage(CppStanza* stanza);
