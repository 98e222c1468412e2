/*
 * Forwards card requests to the installed receiver and drops them while there is none. The pointer
 * is neither owned nor locked, so replace it before its object dies.
 */
#include "client/app/ProfileCards.h"

namespace {

IProfileCards* g_cards = nullptr;

} // namespace

IProfileCards* setProfileCards(IProfileCards* cards)
{
    IProfileCards* previous = g_cards;
    g_cards = cards;
    return previous;
}

void openPersonalCard(uint32_t uid, uint32_t groupId, uint64_t memberId)
{
    if (g_cards)
        g_cards->openPersonalCard(uid, groupId, memberId);
}

void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind)
{
    if (g_cards)
        g_cards->openCardMsgProfile(msgId, cardId, cardKind);
}
