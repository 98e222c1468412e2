#pragma once

#include "core/db/msgdb/MsgRecords.h"

class IMUserCardData;
class IMOrgCardData;

// Cards between the stored records and the message data that carries them.
class CardConverter {
public:
    static IMUserCardData* NewUserCardData(const Orvan::UserCard& card);
    // Invite flag: the card's person is only invited; registered: has a user id.
    static IMOrgCardData* NewOrgCardData(const Orvan::OrgCard& card);
    static Orvan::UserCard ToUserCard(const IMUserCardData& data);
    static Orvan::OrgCard ToOrgCard(const IMOrgCardData& data);
};
