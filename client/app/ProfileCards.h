#pragma once

#include <cstdint>
#include <string>

// Where the card-opening functions send their requests: the profile card
// windows install themselves; tests install a recorder.
class IProfileCards {
public:
    virtual ~IProfileCards() = default;
    virtual void openPersonalCard(uint32_t uid, uint32_t groupId, uint64_t memberId) = 0;
    virtual void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind) = 0;
};

// Installs the card windows (not owned; null: none) and returns the ones
// installed before, or null.
IProfileCards* setProfileCards(IProfileCards* cards);

// Opens, or raises, the profile card of a user; for an organisation member
// without user id (uid 0), of memberId, found in the organisation group
// groupId. Nothing opens while no card windows are installed.
void openPersonalCard(uint32_t uid, uint32_t groupId, uint64_t memberId);
// Opens, or raises, the card of a card message (cardKind 3 user card, 4
// organisation card), one per card id.
void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind);
