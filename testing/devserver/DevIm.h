#pragma once

#include "testing/im/FakeImServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace devserver {

class DevDirectory;
class DevOrg;
class DevRooms;
struct Seed;

// The IM service of the development stack on the fake IM server: logins checked
// against the management server's passports, the profile service (profiles,
// presence, rosters, alert settings), the conference service (rooms, members,
// read marks) and the routing of group, bulletin and mass messages. Pushes and
// notices come from the service's own addresses.
class DevIm {
public:
    DevIm(ovtest::FakeImServer& server, DevDirectory& users, DevOrg& org, DevRooms& rooms);

    // Puts the seeded history into the users' offline stores: each recipient gets
    // the message, the sender an echo of it. Ids are fixed, so a client that kept
    // them from an earlier run drops the repeats. A user who wrote in a
    // conversation has read what came before: each sign-in gets the read
    // position, as another device of his would report it.
    // The times count back from seededAt; deliver is false when an earlier run
    // of the same state folder has put the messages into the stores already.
    void seedHistory(const Seed& seed, uint64_t seededAt, bool deliver);
    // A long history of a group room for each reader: message i (0 the
    // oldest) from senderOf(i) with the text textOf(i), stepMs apart, the
    // newest stepMs ago; made as it is handed over, in batches.
    void keepHistory(const std::string& node, size_t count, const std::function<uint32_t(size_t)>& senderOf,
                     const std::function<std::string(size_t)>& textOf, const std::vector<uint32_t>& readers,
                     uint64_t stepMs);
    // A management-server notice (JSON text) to a user who is signed in.
    void notice(uint32_t uid, const std::string& body);
    // A work-server change notice (JSON text) to a user who is signed in.
    void workNotice(uint32_t uid, const std::string& body);

private:
    void serviceNotice(const char* service, uint32_t uid, const std::string& body);
    void registerProfile();
    void registerRoster();
    void registerRooms();
    void registerMembers();
    ovtest::FakeImServer::FanOut fanOut(ovtest::XmlElement& copy, std::vector<std::string>& users);
    ovtest::FakeImServer::FanOut roomFanOut(const std::string& node, uint32_t sender,
                                            ovtest::XmlElement& copy, std::vector<std::string>& users);
    ovtest::FakeImServer::FanOut bulletinFanOut(uint32_t sender, ovtest::XmlElement& copy,
                                                std::vector<std::string>& users);
    ovtest::FakeImServer::FanOut massFanOut(uint32_t sender, ovtest::XmlElement& copy,
                                            std::vector<std::string>& users);
    bool checkLogin(const ovtest::XmlElement& login) const;
    void pushPendingRequests(const std::string& user);
    void pushReadPositions(const std::string& user);
    // Notes a seeded message of a user's conversation, his own or received.
    void noteSeeded(uint32_t uid, const std::string& type, const std::string& address, const std::string& id,
                    uint64_t stamp, bool own);
    // The signed-in user asking on this connection; 0 before the login.
    uint32_t requester() const;
    // Pushes to every listed user but one.
    void pushToAll(const std::vector<uint32_t>& uids, uint32_t except, const ovtest::XmlElement& message);

    ovtest::FakeImServer& m_im;
    DevDirectory& m_users;
    DevOrg& m_org;
    DevRooms& m_rooms;

    // Per user, per conversation (type and address): his newest seeded message
    // and the oldest one he received; written before the server serves anyone.
    struct SeededConversation {
        std::string ownId;
        uint64_t ownStamp = 0;
        uint64_t oldestReceived = 0;
    };
    std::map<uint32_t, std::map<std::pair<std::string, std::string>, SeededConversation>> m_seeded;
};

} // namespace devserver
