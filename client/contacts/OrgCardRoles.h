#pragma once

#include <Qt>

// The data of a card's organisation tree items (column 0).
namespace orgcard {

enum Roles {
    NameRole = 256,    // the organisation's name
    KindRole = 257,    // kOrgRow on organisation rows
    OrgIdRole = 258,   // the organisation id
    GroupIdRole = 259, // the group of the membership
    FullRole = 260,    // full size (false: compact)
};
constexpr int kOrgRow = 101;

} // namespace orgcard
