#pragma once

#include "client/app/ProfileCards.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The only ways to open a card. Each except openGrpCard raises the card that
// is open for the same key instead of making a second one.

// openPersonalCard and openCardMsgProfile (client/app/ProfileCards.h) reach the
// card of a user (key: the user id), of a member without user id (key: the
// member id) or of a card message (key: the card id) through the card windows
// this component installs at start.
void openPersonalCardWithGroups(uint32_t uid, const std::vector<unsigned>& groupIds);
void openOrgCard(unsigned rootGroupId, const QString& name);
void openGrpCard(unsigned groupId, const QString& name);
