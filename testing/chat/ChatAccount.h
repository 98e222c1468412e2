#pragma once

#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/AccountStores_p.h"

#include <QColor>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

class SignedInClient;

// A signed-in account for chat tests, seeded through the core's own stores
// as login, sync and messaging fill them: users, friends, rooms with their
// members, messages of every kind and read state, and photo files in the
// account's "CustomHead" folder. The user session is built as the main
// window builds it (User::init), after initEmoticonSubset so that RichCore
// holds the test table.
class ChatAccount {
public:
    // Signs in with that id and name; false when the login failed.
    bool signIn(SignedInClient& session, const std::string& account, uint32_t uid, const std::string& name);
    uint32_t me() const { return m_me; }

    void addUsers(const std::vector<std::pair<uint32_t, std::string>>& users);
    void addFriends(const std::vector<std::pair<uint32_t, std::string>>& friends);
    // An organisation stored as the structure sync stores it.
    void addOrganisation(const SeedOrg& org);
    // The room with its members (the own user is added to group rooms).
    void addRoom(const std::string& id, const std::string& name, Orvan::ROOM_TYPE type,
                 const std::vector<uint32_t>& members);
    // Stores a message (sender 0: an own one) and answers it as stored; the
    // time goes on by a second per message.
    Orvan::RoomMsg addMessage(const std::string& room, uint32_t from, int32_t kind, const std::string& text,
                              int32_t read);
    // Stores the message as given (a new id when it has none: time, mentions
    // and all) and answers it as stored.
    Orvan::RoomMsg storeMessage(Orvan::RoomMsg msg);
    // Stores a file row (id 0: a new one) as an incoming file message records it.
    void recordFile(Orvan::FileInfo& file);
    // A card message from sender: the card stored as the messaging manager
    // stores a received one, the message text its id.
    Orvan::RoomMsg addUserCard(const std::string& room, uint32_t from, const Orvan::UserCard& card);
    Orvan::RoomMsg addOrgCard(const std::string& room, uint32_t from, const Orvan::OrgCard& card);
    // The server's offline list counted msgCount messages of the room still
    // to be fetched (as the offline list records it).
    void setOfflinePending(const std::string& room, Orvan::ROOM_TYPE type, int msgCount);
    // The member has read the room up to the message (a group read report).
    void markReadBy(const std::string& room, uint32_t member, const std::string& msgId);
    // A generated square photo of one colour where the core keeps uid's photo.
    std::string writePhoto(uint32_t uid, const QColor& colour, int side = 64);
    // A generated picture in the account's image folder, for image messages.
    std::string writePicture(const std::string& name, int width, int height, const QColor& colour);
    // The room's newest messages as the messaging manager reads them (own
    // group messages with their members' read marks).
    std::vector<Orvan::RoomMsg> roomMessages(const std::string& room, int count = 100);
    // One message read back through the messaging manager.
    Orvan::RoomMsg message(const std::string& msgId);

    // The standard seed: five colleagues (two of them friends, all with
    // photos), a single chat, a group of the five, the own-devices and the
    // customer-service rooms, and a message of every kind and read state.
    struct Seed {
        uint32_t peer = 0;             // 李娜, the single chat's peer
        std::vector<uint32_t> members; // the group's five other members
        std::string single, group, devices, service;
        std::string ownRead, ownUnread, ownFailed, ownSending, received;
        std::string groupTwoRead, groupAllRead, groupNoneRead, groupReceived;
        std::string image, file, audio, card, orgCard, expression, html, reminder;
        std::string fromDevice, fromService;
    };
    Seed seedStandard();

private:
    uint32_t m_me = 0;
    int64_t m_time = 0;
    int m_stored = 0;
};

} // namespace ovtest
