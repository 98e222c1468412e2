/*
 * Picks the record class for a received message by its stanza type, then narrows the choice by
 * mime, sender address or action name. The record comes back unparsed, so the caller still has to
 * run its parse. Sync and custom messages and user or room actions must pass a sender check first;
 * a refused one is logged and yields null, just like an unknown kind.
 */
#include "core/im/IMDataFactory.h"

#include "core/base/LogWriter.h"
#include "core/im/CppStanza.h"
#include "core/im/IMDataMsg.h"
#include "core/im/IMDomain.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/RecordText_p.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/im/IMUserRecords.h"

namespace {

bool fromService(const CppStanza& stanza)
{
    std::string from = stanza.AttributeText("from");
    if (IMDomain::IsServiceSender(from))
        return true;
    LogWriter::WriteError("Push from an unexpected sender dropped, from: " + from +
                          ", id: " + stanza.AttributeText("id"));
    return false;
}

IMData* activityRecord(const CppStanza& stanza)
{
    const char* from = stanza.GetAttribute("from");
    if (!from)
        return nullptr;
    std::string sender = from;
    // The "@" must stand directly before the domain, so a room address at the conference component
    // does not match the plain service test below. The substring search also accepts a resource
    // after the domain.
    if (sender.find("@" + IMDomain::Conference()) != std::string::npos)
        return new IMRoomReadGrpMsgData;
    if (sender.find("@" + IMDomain::Service()) != std::string::npos)
        return new IMPeerReadData;
    return nullptr;
}

IMData* actionRecord(CppStanza* stanza)
{
    std::string c;
    std::string method;
    if (!readActionName(stanza, c, method))
        return nullptr;
    if (c == "user" || c == "roster" || c == "pending.roster")
        return fromService(*stanza) ? CreateUserDataFromMessage(stanza) : nullptr;
    if (c == "room" || c == "member")
        return fromService(*stanza) ? CreateRoomDataFromMessage(stanza) : nullptr;
    return nullptr;
}

} // namespace

IMData* CreateIMDataFromMessage(CppStanza* stanza)
{
    const char* value = stanza ? stanza->GetType() : nullptr;
    if (!value)
        return nullptr;
    std::string type = value;
    if (type == "chat" || type == "groupchat" || type == "bulletin" || type == "masschat")
        return CreateMsgDataByMime(stanza);
    if (type == "require")
        return new IMPeerCallbackData;
    if (type == "activity")
        return activityRecord(*stanza);
    if (type == "sync")
        return fromService(*stanza) ? CreateOfflineUpdateFromMessage(stanza) : nullptr;
    if (type == "p2p")
        return CreateP2PDataFromMessage(stanza);
    if (type == "custom")
        return fromService(*stanza) ? CreateNotifyData(stanza) : nullptr;
    // Types without a branch above are judged by their action name; a stanza without a readable
    // one yields null.
    return actionRecord(stanza);
}
