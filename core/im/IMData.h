#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CppStanza;

// Data categories of the records.
enum IMDataCategory {
    IMDATA_SYS = 10000,
    IMDATA_USER = 11000,
    IMDATA_OFFLINE = 12000,
    IMDATA_ROOM = 14000,
    IMDATA_MSG = 15000,
    IMDATA_NOTIFY = 16000,
    IMDATA_P2P = 19000,
    IMDATA_GRP_READ_LIST = 20000,
    IMDATA_GRP_READ_REPORT = 21000
};

// One request, reply or push of the IM connection: builds and reads its stanza.
class ORVANCORE_API IMData {
public:
    struct file_t {
        std::string name;
        std::string fileId;
        std::string hash;
        int64_t size = 0;
        uint64_t expires = 0;
    };
    // One conversation of an offline answer; the batch holds deep copies of
    // its message elements, freed with the last holder.
    struct offline_t {
        std::string type;
        std::string conversation;
        int32_t count = 0;
        int32_t unread = 0;
        std::vector<std::shared_ptr<CppStanza>> messages;
    };
    struct room_t {
        std::string id;
        std::string name;
        std::string subject;
        std::string description;
        std::string mode;
        std::string level;
        std::string createTime;
    };
    struct member_t {
        std::string jid;
        std::string name;
        std::string role;
    };
    struct user_t {
        uint32_t uid = 0;
        std::string jid;
        std::string name;
        int32_t sex = 0;
        std::string telephone;
        std::string email;
        std::string birthday;
        std::string fav;
        std::string remark;
        std::string mobile;
        std::string signature;
        std::string avatar;
    };

    IMData(int32_t category, int32_t subType);
    virtual ~IMData();
    // A new stanza owned by the caller; none when the name is neither "iq"
    // nor "message" or no context exists yet.
    virtual std::unique_ptr<CppStanza> BuildStanza();
    // False when the name, "id", "to" or "from" is missing, or an error lacks
    // its "code" or "description".
    virtual bool ParseStanza(CppStanza* stanza);

    int32_t category;
    int32_t subType;
    int32_t errorCode = 0;
    std::string errorText;
    std::string name;
    std::string id;
    std::string to;
    std::string from;
    std::string type;
    std::string actionClass;
    std::string actionMethod;
    bool ask = false;
    bool offline = false;

protected:
    // The base stanza, then "to" and "type" set directly (when not empty).
    std::unique_ptr<CppStanza> BuildHeader(const std::string& toJid, const std::string& stanzaType);
    // A "message" whatever the record's name, its id set as in BuildStanza,
    // then "to" and "type" set directly.
    std::unique_ptr<CppStanza> BuildMessageHeader(const std::string& toJid, const std::string& stanzaType);
    // BuildHeader with an "action" child of that class and method; the
    // action's wrapper goes to action when it is asked for.
    std::unique_ptr<CppStanza> BuildAction(const std::string& toJid, const std::string& stanzaType,
                                           const char* cls, const char* method,
                                           std::unique_ptr<CppStanza>* action = nullptr);
    // True when the payload of a received message is to be read.
    bool IsMessagePayload(const CppStanza* stanza) const;
    // The named child of a received message whose payload is to be read; else none.
    std::unique_ptr<CppStanza> PayloadChild(const CppStanza* stanza, const char* childName) const;
};

// The action child with its "class" and "method".
ORVANCORE_API std::unique_ptr<CppStanza> AddAction(CppStanza& stanza, const char* cls, const char* method);
