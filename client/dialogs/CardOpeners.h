#pragma once

#include "client/app/ProfileCards.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The only ways to open a card. Each except openGrpCard raises the card that
// is open for the same key instead of making a second one.

// openPersonalCard (client/app/ProfileCards.h) reaches the card of a user (key:
// the user id), or of a member without user id (key: the member id), through
// the card windows this component installs at start.
void openPersonalCardWithGroups(uint32_t uid, const std::vector<unsigned>& groupIds);
// The card of a card message (cardKind 3 user card, 4 organisation card).
void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind);
void openOrgCard(unsigned rootGroupId, const QString& name);
void openGrpCard(unsigned groupId, const QString& name);
