#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <string>
#include <vector>

class CppStanza;

// JID and id functions shared by the records and the messaging manager.

// "<uid>@<domain>"
ORVANCORE_API std::string UidToJid(uint32_t uid);
// "<groupId>@bulletin.<domain>"
ORVANCORE_API std::string IdToBulletinJid(uint32_t groupId);
// The leading decimal number of a JID or id text; 0 for empty text.
ORVANCORE_API uint32_t JidToUid(const std::string& jid);
// The part before the first "@"; the whole text without one.
ORVANCORE_API std::string JidNode(const std::string& jid);
ORVANCORE_API uint32_t JidNodeToUid(const std::string& jid);
// "chat", "groupchat" or "bulletin" by the JID's domain; "chat" without "@";
// empty for any other domain or a JID with a resource.
ORVANCORE_API std::string MessageTypeOfJid(const std::string& jid);
// Lower-case MD5 of the ascending ids written one after another; sorts the
// list in place; empty for an empty list.
ORVANCORE_API std::string MakeMassRoomId(std::vector<uint32_t>& uids);
// The "timestamp" child as a number; false (and 0) when missing or empty.
ORVANCORE_API bool ParseTimestamp(const CppStanza* stanza, uint64_t& out);
