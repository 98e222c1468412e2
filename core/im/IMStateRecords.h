#pragma once

#include "core/im/IMData.h"

#include <map>
#include <string>

// Read state, recall and notification records.

// Single-chat read receipt (category 15000, sub-type 0).
class ORVANCORE_API IMPeerReadData : public IMData {
public:
    IMPeerReadData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string messageId;
};

// Group read report (category 21000).
class ORVANCORE_API IMRoomReadGrpMsgData : public IMData {
public:
    IMRoomReadGrpMsgData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string room;
    std::map<std::string, std::string> readMap; // conversation -> message id
};

// Read-state list request of a group room (category 20000).
class ORVANCORE_API IMGrpReadList : public IMData {
public:
    IMGrpReadList();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string room;
    std::map<std::string, std::string> readMap;
};

// Recall of a message (category 15000, sub-type -1).
class ORVANCORE_API IMPeerCallbackData : public IMData {
public:
    IMPeerCallbackData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::string roomKind;
    std::string messageId;
    uint64_t timestamp = 0;
    std::string sender;
    std::string senderName;
};

// Notification of the management or work-collaboration service (category
// 16000; sub-type 1 for the work-collaboration service). Never sent.
class ORVANCORE_API IMDataNotify : public IMData {
public:
    IMDataNotify();
    bool ParseStanza(CppStanza* stanza) override;
    std::string noticeType;
    std::string domain;
    std::string version;
    std::string body;
};

ORVANCORE_API IMData* CreateNotifyData(CppStanza* stanza);
