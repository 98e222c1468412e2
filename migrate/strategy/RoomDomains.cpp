/*
 * Fills the struct in member order from the addresses IMDomain supplies.
 */
#include "migrate/strategy/RoomDomains.h"

#include "core/im/IMDomain.h"

RoomDomains RoomDomains::service()
{
    return RoomDomains{IMDomain::Bulletin(), IMDomain::MyDevice(), IMDomain::CustomerService()};
}
