/*
 * Declares one record type per room operation, all derived from IMDataRoom, which holds the room's
 * JID and the shared request and push handling. A record that serves as a request is filled, then
 * built; one that receives is created and then parsed, and several do both with the same fields.
 * Which fields are sent and which are only read differs by record, as noted at the fields.
 */
#pragma once

#include "core/im/IMData.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Room records (category 14000).

class ORVANCORE_API IMDataRoom : public IMData {
public:
    // Derived records pass distinct numbers, so a new record needs one not yet in use.
    explicit IMDataRoom(int32_t subType);
    ~IMDataRoom() override;
    // Must be set before a request to the room; parsing a push, or the answer to a room creation,
    // sets it from the sender.
    std::string roomId; // the room's JID

protected:
    // A request of that type to the room (its id becomes "to").
    std::unique_ptr<CppStanza> BuildRoomRequest(const char* stanzaType, const char* cls, const char* method,
                                                std::unique_ptr<CppStanza>* action = nullptr);
    // The base parse of a push; from a received message without error the
    // room id becomes its sender and read gets its "action" child, if any.
    bool ParsePush(CppStanza* stanza, const std::function<void(const CppStanza& action)>& read = {});
};

class ORVANCORE_API IMRoomListData : public IMDataRoom {
public:
    IMRoomListData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // Filled by appending, in the order of the answer.
    std::vector<room_t> rooms;
};

class ORVANCORE_API IMRoomDetailData : public IMDataRoom {
public:
    IMRoomDetailData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    room_t room;
};

class ORVANCORE_API IMRoomUpdateData : public IMDataRoom {
public:
    IMRoomUpdateData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // A request sends only the name; a push fills the other texts too.
    room_t room;
    std::string senderName;
    // Read from a push, never sent.
    std::string sender;
};

class ORVANCORE_API IMRoomAddData : public IMDataRoom {
public:
    IMRoomAddData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // The ids and lists select the first members; 0 or an empty list means not given.
    uint32_t orgId = 0;
    uint32_t groupId = 0;
    std::vector<uint32_t> include;
    std::vector<uint32_t> exclude;
    // Its texts are sent with the request and read again from the answer, except createTime.
    room_t room;
};

class ORVANCORE_API IMRoomRemoveData : public IMDataRoom {
public:
    IMRoomRemoveData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
};

class ORVANCORE_API IMRoomMemberListData : public IMDataRoom {
public:
    IMRoomMemberListData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    std::vector<member_t> members;
};

class ORVANCORE_API IMRoomMemberAddData : public IMDataRoom {
public:
    IMRoomMemberAddData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // Appends a member with the role "member".
    void AddMember(const std::string& jid, const std::string& memberName);
    // Both the members to add and those announced by a push.
    std::vector<member_t> members;
    std::string sender;
};

class ORVANCORE_API IMRoomMemberRemoveData : public IMDataRoom {
public:
    IMRoomMemberRemoveData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // The member being removed, in a request as well as in a push.
    std::string receiver;
    std::string sender;
    int32_t count = 0;
};

class ORVANCORE_API IMRoomAlertDetailData : public IMDataRoom {
public:
    IMRoomAlertDetailData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    bool ParseStanza(CppStanza* stanza) override;
    // Keyed by JID.
    std::map<std::string, bool> alerts;
    // Holds only JIDs whose answer had a vibrate element, so look keys up with find, as operator[]
    // would add them.
    std::map<std::string, bool> vibrations;
};

// Has no parse of its own; the answer gets the base handling.
class ORVANCORE_API IMRoomAlertUpdateData : public IMDataRoom {
public:
    IMRoomAlertUpdateData();
    std::unique_ptr<CppStanza> BuildStanza() override;
    std::string jid;
    bool alert = false;
    // Sent only if jid is IMDomain::AllRooms().
    bool vibrate = false;
};

// A new room or member push record for its action; else none.
ORVANCORE_API IMData* CreateRoomDataFromMessage(CppStanza* stanza);
