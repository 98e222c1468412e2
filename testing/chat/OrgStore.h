#pragma once

#include "core/cms/CMSData.h"

class OrvanClient;

namespace ovtest {

// Stores an organisation for the signed-in client as the structure sync does
// (the sync then raises the organisation's event; callers do that themselves).
void storeOrganisation(OrvanClient& client, const CMSData::org_t& org);

} // namespace ovtest
