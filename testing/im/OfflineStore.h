#pragma once

#include "testing/xmpp/XmlElement.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ovtest {

// A long history of one conversation whose messages are made as they are
// handed over, so that it costs no memory while it waits.
struct OfflineSeries {
    std::string type;         // the stanza type of the conversation ("groupchat")
    std::string conversation; // its bare address
    size_t count = 0;         // messages 0 (the oldest) to count - 1
    std::function<XmlElement(size_t index)> message;
};

// The messages kept for users: those that wait while the user is away, handed
// over as the answer to his offline list (by conversation, newest first), and
// those handed over (pushed or listed) until his client acknowledges them (a
// message "ack") or confirms their batch (an "offack"). What a client has not
// acknowledged is offered again in the list of a later connection. Not locked:
// its owner is. With a folder, every user's messages are written there at each
// change and read at the start, all waiting again. A series goes in batches,
// the newest with the list and older ones with each detail request, as a
// server holding more than a list carries does; it is handed over once.
class OfflineStore {
public:
    static constexpr size_t kListBatch = 20;
    static constexpr size_t kDetailBatch = 200;

    explicit OfflineStore(std::string folder = std::string());

    // Whether messages of this stanza type wait for a user who is away.
    static bool Keeps(const std::string& type);
    // Keeps a message; one without a "timestamp" child gets the current time.
    // A message with the id of one kept is that one.
    void keep(const std::string& user, XmlElement message);
    // Keeps a message pushed to the user on that connection until it is acknowledged.
    void handedOver(const std::string& user, XmlElement message, int connection);
    // The inner XML of the answer to the user's offline list on that connection: what
    // waits, and what earlier connections left unacknowledged.
    std::string takeList(const std::string& user, int connection = -1);
    // Keeps a series for a user, after what he has kept of that conversation.
    void keepSeries(const std::string& user, OfflineSeries series);
    // The inner XML of the answer to a user's detail request: the next older
    // batch of his series of that conversation; nothing else is held back.
    std::string detail(const std::string& user, const XmlElement& request);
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
    struct Series {
        OfflineSeries source;
        size_t left = 0; // messages not handed over: 0 to left - 1
    };
    // The XML of the newest `most` messages the series still holds, newest
    // first; they are handed over.
    static std::string takeBatch(Series& series, size_t most);
    // Keeps a message (handed over on connection, 0: waiting); one per id.
    void put(const std::string& user, XmlElement message, int connection);
    void save(const std::string& user) const;
    void load();

    std::string m_folder;
    std::map<std::string, std::vector<Kept>> m_kept;
    std::map<std::string, std::vector<Series>> m_series;
};

} // namespace ovtest
