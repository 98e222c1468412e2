/*
 * Builds and reads the messages by which two peers negotiate a direct file transfer. An ask
 * describes the file and lists three endpoints where the sender may be reached; an answer carries
 * the acceptance flag and an error type under a transfer id. Both go out through BuildP2P, which
 * wraps them in the same "p2ptunnel" action. On the receiving side CreateP2PDataFromMessage
 * chooses the record by the action's method, and its ParseStanza then fills it.
 */
#include "core/im/IMP2PRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/RecordText_p.h"
#include "core/im/StanzaText.h"

namespace {

// The node is written even for an empty address and port 0, so an ask names its three endpoints
// whether or not they are known.
void addEndpoint(CppStanza& channel, const char* name, const std::string& ip, int32_t port)
{
    if (auto node = channel.AddChild(name)) {
        node->SetAttribute("ip", ip);
        node->SetAttribute("port", Int2Str(port));
    }
}

// An endpoint missing from the channel leaves ip and port as they were.
void readEndpoint(const CppStanza& channel, const char* name, std::string& ip, int32_t& port)
{
    if (auto node = channel.GetChild(name)) {
        ip = node->AttributeText("ip");
        port = Str2Int(node->AttributeText("port"));
    }
}

} // namespace

IMDataP2P::IMDataP2P(int32_t subType) : IMData(IMDATA_P2P, subType)
{
    name = "message";
}

IMDataP2P::~IMDataP2P() = default;

// Addresses the message to the record's "to", which must be set beforehand. The action stays empty
// if no header could be built, so callers need to test only the action before adding to it.
std::unique_ptr<CppStanza> IMDataP2P::BuildP2P(const char* method, std::unique_ptr<CppStanza>& action)
{
    auto stanza = BuildMessageHeader(to, "p2p");
    if (stanza)
        action = AddAction(*stanza, "p2ptunnel", method);
    return stanza;
}

IMP2PFTAskData::IMP2PFTAskData() : IMDataP2P(0) {}

std::unique_ptr<CppStanza> IMP2PFTAskData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildP2P("ask", action);
    // Covers both a missing stanza and a missing action; the result may be null.
    if (!action)
        return stanza;
    action->AddTextChild("trans_id", transId);
    action->AddTextChild("file_id", fileId);
    if (auto file = action->AddChild("file")) {
        file->SetAttribute("is_folder", Int2Str(isFolder));
        file->SetAttribute("name", fileName);
        file->SetAttribute("size", Int64ToString(size));
        // An ask whose expiry was not set sends the default, expires="-1".
        file->SetAttribute("expires", Int64ToString(expires));
    }
    if (auto node = action->AddChild("channel")) {
        addEndpoint(*node, "wan", channel.wanIp, channel.wanPort);
        addEndpoint(*node, "lan", channel.lanIp, channel.lanPort);
        addEndpoint(*node, "turn", channel.turnIp, channel.turnPort);
    }
    return stanza;
}

bool IMP2PFTAskData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    // An error reply is a successful parse, but peerJid and the file fields stay untouched;
    // callers have to look at errorCode.
    if (errorCode != 0)
        return true;
    // The sender of the ask is the peer, taken even when the action is missing.
    peerJid = from;
    auto action = stanza->GetChild("action");
    if (!action)
        return true;
    transId = action->GetChildText("trans_id");
    fileId = action->GetChildText("file_id");
    if (auto file = action->GetChild("file")) {
        isFolder = Str2Int(file->AttributeText("is_folder"));
        fileName = file->AttributeText("name");
        size = StringToInt64(file->AttributeText("size"));
        expires = StringToInt64(file->AttributeText("expires"));
    }
    if (auto node = action->GetChild("channel")) {
        readEndpoint(*node, "wan", channel.wanIp, channel.wanPort);
        readEndpoint(*node, "lan", channel.lanIp, channel.lanPort);
        readEndpoint(*node, "turn", channel.turnIp, channel.turnPort);
    }
    return true;
}

IMP2PFTAnswerData::IMP2PFTAnswerData() : IMDataP2P(1) {}

std::unique_ptr<CppStanza> IMP2PFTAnswerData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildP2P("answer", action);
    if (!action)
        return stanza;
    // The flag and error type travel as attributes, the ids as child elements; ParseStanza reads
    // them from the same places.
    action->SetAttribute("accept", Int2Str(accept));
    action->SetAttribute("error_type", Int2Str(errorType));
    action->AddTextChild("trans_id", transId);
    action->AddTextChild("msgid", messageId);
    action->AddTextChild("sendrecv", sendRecv);
    return stanza;
}

bool IMP2PFTAnswerData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerAction(*this, stanza, [this](const CppStanza& action) {
        accept = Str2Int(action.AttributeText("accept"));
        errorType = Str2Int(action.AttributeText("error_type"));
        transId = action.GetChildText("trans_id");
        messageId = action.GetChildText("msgid");
        sendRecv = action.GetChildText("sendrecv");
    });
}

// Returns a fresh, unparsed record owned by the caller. Another class, or a "p2ptunnel" method
// other than "ask" and "answer", gives null.
IMData* CreateP2PDataFromMessage(CppStanza* stanza)
{
    std::string cls;
    std::string method;
    if (!readActionName(stanza, cls, method) || cls != "p2ptunnel")
        return nullptr;
    if (method == "ask")
        return new IMP2PFTAskData;
    if (method == "answer")
        return new IMP2PFTAnswerData;
    return nullptr;
}
