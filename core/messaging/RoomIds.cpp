/*
 * Converts between room kinds, stanza type texts, room addresses and user ids. The fixed service
 * addresses are each built once and act as exact-match special cases around the numeric parsing of
 * user ids.
 */
#include "core/messaging/RoomIds.h"

#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/StanzaText.h"

const std::string& RoomIds::MyDeviceRoom()
{
    // Built on first use and kept for the life of the process, so a domain that changes later does
    // not show here; the language makes this first initialisation thread-safe.
    static const std::string address = IMDomain::MyDevice();
    return address;
}

const std::string& RoomIds::CustomerService()
{
    static const std::string address = IMDomain::CustomerService();
    return address;
}

const std::string& RoomIds::MassChat()
{
    static const std::string address = IMDomain::Component("masschat");
    return address;
}

const std::string& RoomIds::AllRooms()
{
    static const std::string address = IMDomain::AllRooms();
    return address;
}

const char* RoomIds::RoomType2Str(Orvan::ROOM_TYPE type)
{
    switch (type) {
    // Three kinds share one text, so the text alone cannot give the kind back; Str2RoomType needs
    // the peer's address to tell them apart.
    case Orvan::ROOM_TYPE_CHAT:
    case Orvan::ROOM_TYPE_MYDEVICE:
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        return "chat";
    case Orvan::ROOM_TYPE_GROUPCHAT:
        return "groupchat";
    case Orvan::ROOM_TYPE_BULLETIN:
        return "bulletin";
    case Orvan::ROOM_TYPE_MASSCHAT:
        return "masschat";
    default:
        return "others";
    }
}

Orvan::ROOM_TYPE RoomIds::Str2RoomType(const std::string& stanza_type, const std::string& peer)
{
    if (stanza_type == "chat") {
        if (peer == MyDeviceRoom())
            return Orvan::ROOM_TYPE_MYDEVICE;
        if (peer == CustomerService())
            return Orvan::ROOM_TYPE_CUSTOMER_SERVICE;
        return Orvan::ROOM_TYPE_CHAT;
    }
    if (stanza_type == "groupchat")
        return Orvan::ROOM_TYPE_GROUPCHAT;
    if (stanza_type == "bulletin")
        return Orvan::ROOM_TYPE_BULLETIN;
    if (stanza_type == "masschat")
        return Orvan::ROOM_TYPE_MASSCHAT;
    return Orvan::ROOM_TYPE_OTHERS;
}

uint32_t RoomIds::GetSingleChatToUserId(const std::string& room_id)
{
    // The '@' ties the match to the whole domain, so a longer domain that merely ends the same way
    // is not taken for a conference. Conference rooms give 0 because they stand for no single
    // user.
    const std::string suffix = "@" + IMDomain::Conference();
    if (room_id.size() >= suffix.size() &&
        room_id.compare(room_id.size() - suffix.size(), suffix.size(), suffix) == 0)
        return 0;
    if (room_id == MyDeviceRoom())
        return 0;
    if (room_id == CustomerService())
        return kCustomerServiceId;
    return Str2UInt(room_id);
}

uint32_t RoomIds::ToUserId(const std::string& jid, uint32_t own_uid)
{
    const uint32_t uid = Str2UInt(jid);
    // The whole && expression is the condition: own_uid is returned only when parsing gave 0 and
    // the address is the my-devices one; otherwise the parsed value stands, even if it is 0.
    return uid == 0 && jid == MyDeviceRoom() ? own_uid : uid;
}

std::string RoomIds::MakeBigImageUrl(const std::string& url)
{
    const size_t slash = url.rfind('/');
    if (slash == std::string::npos)
        return url;
    // A dot counts only after the last slash, so dots in a host or folder are not taken for an
    // extension: "d.x/a.png" becomes "d.x/a_big.png" and "d.x/a" becomes "d.x/a_big".
    const size_t dot = url.rfind('.');
    if (dot != std::string::npos && dot > slash)
        return url.substr(0, dot) + "_big" + url.substr(dot);
    return url + "_big";
}

std::string RoomIds::SingleChatRoomOf(const std::string& address)
{
    // The round trip through a user id keeps nothing but the number, so these two addresses must
    // be returned before it.
    if (address == MyDeviceRoom() || address == CustomerService())
        return address;
    return UidToJid(JidToUid(address));
}
