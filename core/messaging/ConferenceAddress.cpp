/*
 * Checks only an address's text and looks up no room.
 */
#include "core/messaging/ConferenceAddress.h"

#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"

bool ConferenceAddress::IsRoom(const std::string& jid)
{
    const std::string suffix = "@" + IMDomain::Conference();
    return jid.size() > suffix.size() &&
           jid.compare(jid.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           jid.find('@') == jid.size() - suffix.size();
}

bool ConferenceAddress::IsBulletinRoom(const std::string& jid)
{
    const uint32_t group = JidNodeToUid(jid);
    // Comparing with the rebuilt address rejects every spelling except the one IdToBulletinJid
    // makes.
    return group != 0 && jid == IdToBulletinJid(group);
}
