#pragma once

#include "testing/xmpp/XmlElement.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ovtest {

// The messages kept for users: those that wait while the user is away, handed
// over as the answer to his offline list (by conversation, newest first), and
// those handed over (pushed or listed) until his client acknowledges them (a
// message "ack") or confirms their batch (an "offack"). What a client has not
// acknowledged is offered again in the list of a later connection. Not locked:
// its owner is. With a folder, every user's messages are written there at each
// change and read at the start, all waiting again.
class OfflineStore {
public:
    explicit OfflineStore(std::string folder = std::string());

    // Whether messages of this stanza type wait for a user who is away.
    static bool Keeps(const std::string& type);
    // Keeps a message; one without a "timestamp" child gets the current time.
    void keep(const std::string& user, XmlElement message);
    // Keeps a message pushed to the user on that connection until it is acknowledged.
    void handedOver(const std::string& user, XmlElement message, int connection);
    // The inner XML of the answer to the user's offline list on that connection: what
    // waits, and what earlier connections left unacknowledged.
    std::string takeList(const std::string& user, int connection = -1);
    // The inner XML of the answer to a detail request: the list hands everything over,
    // so no further batch is held back.
    static std::string Detail(const XmlElement& request);
    // The user's client stored the message with that id.
    void acknowledge(const std::string& user, const std::string& id);
    // The user's client took over the listed messages of a conversation from start
    // to end (timestamps, ms); the type "others" confirms all of its kind.
    void confirm(const std::string& user, const std::string& type, const std::string& conversation,
                 uint64_t start, uint64_t end);
    // Messages waiting to be handed over.
    size_t count(const std::string& user) const;
    // Messages handed over and neither acknowledged nor confirmed yet.
    size_t unconfirmed(const std::string& user) const;

private:
    struct Kept {
        XmlElement message;
        int connection = 0; // where it was handed over; 0: waiting
    };
    void save(const std::string& user) const;
    void load();

    std::string m_folder;
    std::map<std::string, std::vector<Kept>> m_kept;
};

} // namespace ovtest
