#include "core/messaging/ConferenceAddress.h"

#include "core/im/IMDomain.h"

bool ConferenceAddress::IsRoom(const std::string& jid)
{
    const std::string suffix = "@" + IMDomain::Conference();
    return jid.size() > suffix.size() &&
           jid.compare(jid.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           jid.find('@') == jid.size() - suffix.size();
}
