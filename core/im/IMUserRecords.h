/*
 * Declares the records that carry profile, status and roster traffic in both directions. A caller
 * sets the request fields, has BuildStanza make the stanza, and finds the outcome in the same
 * object after ParseStanza. IMDataUser holds the two shared paths, one for building requests and
 * one for reading pushes, and the derived classes supply only their own elements. The sub-type
 * given to the base constructor, 0 to 8, tells the records apart.
 */
#pragma once

#include "core/im/IMData.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// User and roster records (category 11000).

struct IMUserStatusItem {
    std::string terminal;
    std::string presence;
    uint64_t last = 0;
    bool login = false;
};

// Shared by the batch lookup and the roster list, whose answers have objects of the same form;
// also filled by position.
struct IMBatUserItem {
    std::string jid;
    std::string name;
    std::string avatar;
    std::string signature;
};

class ORVANCORE_API IMDataUser : public IMData {
public:
    explicit IMDataUser(int32_t subType);
    ~IMDataUser() override;

protected:
    // A request of that type to the profile service; fill gets its "action".
    std::unique_ptr<CppStanza> BuildProfileRequest(const char* stanzaType, const char* cls,
                                                   const char* method,
                                                   const std::function<void(CppStanza& action)>& fill);
    // The base parse of a push; read gets the "action" child of a received
    // message whose payload is to be read.
    bool ParsePush(CppStanza* stanza, const std::function<void(const CppStanza& action)>& read);
};

// uid goes out with the request, and the answer adds one entry to items for each object in its
// list.
class ORVANCORE_API IMGetUserStatusData : public IMDataUser {
public:
    IMGetUserStatusData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t uid = 0;
    std::vector<IMUserStatusItem> items;
};

class ORVANCORE_API IMGetUserInfoData : public IMDataUser {
public:
    IMGetUserInfoData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    // Also false for an answer without error that has no "action".
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t uid = 0;
    user_t profile;
};

// Serves as the request that changes one's values and as the push that reports a change.
class ORVANCORE_API IMSetUserInfoData : public IMDataUser {
public:
    IMSetUserInfoData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t uid = 0;
    // After a push it also holds "jid" and "uid"; other keys appear only if the push had them.
    std::map<std::string, std::string> values; // element name -> text
};

class ORVANCORE_API IMGetUserInfoBatData : public IMDataUser {
public:
    IMGetUserInfoBatData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::vector<uint32_t> uids;
    std::vector<IMBatUserItem> items;
};

class ORVANCORE_API IMRosterListData : public IMDataUser {
public:
    IMRosterListData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // Sent with the request and replaced by the number in the answer; 0 until one is set or
    // received.
    int32_t version = 0;
    std::vector<IMBatUserItem> items;
};

class ORVANCORE_API IMRosterAddData : public IMDataUser {
public:
    IMRosterAddData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t receiver = 0;
    std::string userName;
    std::string reason;
    // Read from a push only; BuildStanza does not write it.
    uint32_t sender = 0;
};

class ORVANCORE_API IMRosterAddAnswerData : public IMDataUser {
public:
    IMRosterAddAnswerData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t receiver = 0;
    std::string userName;
    bool answer = false;
    uint32_t sender = 0;
    // Read from a push only, and false when the element is missing.
    bool sync = false;
};

class ORVANCORE_API IMRosterRemoveData : public IMDataUser {
public:
    IMRosterRemoveData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    uint32_t receiver = 0;
    std::string userName;
    std::string reason;
    uint32_t sender = 0;
    bool sync = false;
};

class ORVANCORE_API IMRosterPendingRemoveData : public IMDataUser {
public:
    IMRosterPendingRemoveData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // The ids to remove in a request, or those named by a push.
    std::vector<uint32_t> uids;
    bool sync = false;
};

// A new user or roster push record for its action and type; else none.
ORVANCORE_API IMData* CreateUserDataFromMessage(CppStanza* stanza);
