#pragma once

#include "client/app/ProfileCards.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ovtest {

// Records the profile cards (of users and of card messages) asked for instead of opening them; installed
// while it lives, then the card windows before it come back.
class ProfileCardRecorder : public IProfileCards {
public:
    struct Card {
        uint32_t uid = 0;
        uint32_t groupId = 0;
        uint64_t memberId = 0;
    };

    struct CardMessage {
        std::string msgId;
        int cardId = 0;
        int cardKind = 0;
    };

    ProfileCardRecorder() : m_previous(setProfileCards(this)) {}
    ~ProfileCardRecorder() override { setProfileCards(m_previous); }

    void openPersonalCard(uint32_t uid, uint32_t groupId, uint64_t memberId) override
    {
        cards.push_back({uid, groupId, memberId});
    }
    void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind) override
    {
        cardMessages.push_back({msgId, cardId, cardKind});
    }

    std::vector<Card> cards;
    std::vector<CardMessage> cardMessages;

private:
    IProfileCards* m_previous;
};

} // namespace ovtest
