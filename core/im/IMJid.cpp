/*
 * Converts between numeric ids, JIDs and message types, derives a room id from a list of users and
 * reads the timestamp child. The functions keep no state between calls.
 */
#include "core/im/IMJid.h"

#include "common/util/CSMd5.h"
#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/StanzaText.h"

#include <algorithm>

std::string UidToJid(uint32_t uid)
{
    return IntToString(uid) + "@" + IMDomain::Service();
}

std::string IdToBulletinJid(uint32_t groupId)
{
    return IntToString(groupId) + "@" + IMDomain::Bulletin();
}

uint32_t JidToUid(const std::string& jid)
{
    return jid.empty() ? 0 : Str2UInt(jid);
}

std::string JidNode(const std::string& jid)
{
    size_t at = jid.find('@');
    return at == std::string::npos ? jid : jid.substr(0, at);
}

uint32_t JidNodeToUid(const std::string& jid)
{
    return Str2UInt(JidNode(jid));
}

std::string MessageTypeOfJid(const std::string& jid)
{
    size_t at = jid.find('@');
    if (at == std::string::npos)
        return "chat";
    // The rest includes any resource and is compared whole, so an address with a resource matches
    // none of the domains.
    std::string rest = jid.substr(at);
    if (rest == "@" + IMDomain::Service())
        return "chat";
    if (rest == "@" + IMDomain::Conference())
        return "groupchat";
    if (rest == "@" + IMDomain::Bulletin())
        return "bulletin";
    return std::string();
}

std::string MakeMassRoomId(std::vector<uint32_t>& uids)
{
    if (uids.empty())
        return std::string();
    // Sorting makes the id independent of the order given: {12, 3} and {3, 12} both hash the
    // digits "312".
    std::sort(uids.begin(), uids.end());
    CSMd5 md5(false);
    for (uint32_t uid : uids)
        md5.Update(IntToString(uid));
    return md5.HexDigest();
}

bool ParseTimestamp(const CppStanza* stanza, uint64_t& out)
{
    // Cleared before the checks so that a failure does not leave an old value behind.
    out = 0;
    if (!stanza)
        return false;
    std::string text = stanza->GetChildText("timestamp");
    if (text.empty())
        return false;
    out = StringToUInt64(text);
    return true;
}
