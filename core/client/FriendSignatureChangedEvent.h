/*
 * Pairs one friend's uid with the signature text; uid stays 0 until the sender sets it.
 */
#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A friend's signature changed.
class ORVANCORE_API FriendSignatureChangedEvent : public OrvanEvent {
public:
    FriendSignatureChangedEvent();
    ~FriendSignatureChangedEvent() override;

    uint32_t uid = 0;
    std::string signature;
};
