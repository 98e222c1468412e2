#pragma once

#include "core/client/tests/ClientTestSupport.h"
#include "core/cms/CMSData.h"
#include "core/db/OrvanDataModel.h"

#include <cstdint>
#include <string>

namespace clienttest {

// Starts the client and opens the account with its passport, as a sign-in of
// uid leaves it; false when the client did not start.
inline bool signIn(RecordingClient& client, const std::string& account = "13800000000", uint32_t uid = 42)
{
    if (!client.Init(1, 2, 3))
        return false;
    client.SetAccount(account);
    CMSData::passport_t passport;
    passport.uid = uid;
    passport.token = "TOKEN";
    client.DataModel()->SetCurrentUser(passport);
    return true;
}

} // namespace clienttest
