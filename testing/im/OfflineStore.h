#pragma once

#include "testing/xmpp/XmlElement.h"

#include <map>
#include <string>
#include <vector>

namespace ovtest {

// The messages kept for users who are away, handed over as the answer to the
// user's offline list: by conversation, newest first. Not locked: its owner is.
class OfflineStore {
public:
    // Whether messages of this stanza type wait for a user who is away.
    static bool Keeps(const std::string& type);
    // Keeps a message; one without a "timestamp" child gets the current time.
    void keep(const std::string& user, XmlElement message);
    // The inner XML of the answer to the user's offline list; hands the messages over once.
    std::string takeList(const std::string& user);
    // The inner XML of the answer to a detail request: the list hands everything over,
    // so no further batch is held back.
    static std::string Detail(const XmlElement& request);
    size_t count(const std::string& user) const;

private:
    std::map<std::string, std::vector<XmlElement>> m_kept;
};

} // namespace ovtest
