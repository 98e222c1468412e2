#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The recipients of a mass message as the mass-message windows hand them
// on: (user id, UTF-8 display name), in the order chosen.
using RecipientList = std::vector<std::pair<uint32_t, std::string>>;

// The user ids, in order.
inline std::vector<uint32_t> toUidVector(const RecipientList& recipients)
{
    std::vector<uint32_t> uids;
    uids.reserve(recipients.size());
    for (const auto& recipient : recipients)
        uids.push_back(recipient.first);
    return uids;
}
