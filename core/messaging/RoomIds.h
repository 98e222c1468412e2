#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <cstdint>
#include <string>

// Room kinds, room ids and the fixed service addresses of the messaging service.
// Addresses are compared as exact texts.
class RoomIds {
public:
    static const std::string& MyDeviceRoom();    // "mydevice.<domain>", a JID without a node
    static const std::string& CustomerService(); // "10000@feedback.<domain>"
    static const std::string& MassChat();        // "masschat.<domain>"
    static const std::string& AllRooms();        // "all@<domain>"
    static constexpr uint32_t kCustomerServiceId = 10000;

    static const char* RoomType2Str(Orvan::ROOM_TYPE type);
    static Orvan::ROOM_TYPE Str2RoomType(const std::string& stanza_type, const std::string& peer);
    static uint32_t GetSingleChatToUserId(const std::string& room_id);
    // The user a JID stands for; the my-devices address stands for the own user.
    static uint32_t ToUserId(const std::string& jid, uint32_t own_uid);
    static std::string MakeBigImageUrl(const std::string& url);
    // The room of a single chat with an address: the my-devices and customer-service
    // addresses as they are, any other the bare JID of its user id.
    static std::string SingleChatRoomOf(const std::string& address);
};
