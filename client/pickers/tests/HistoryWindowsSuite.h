#pragma once

// What the message manager's and the picture viewer's tests share: the
// signed-in account ends with the suite, both windows with each test.
#include "client/app/User.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/pickers/MsgMgrWnd.h"
#include "testing/gui/SignedInClient.h"

#include <memory>

namespace ovtest {

inline void endSignedInSuite(SignedInClient* session)
{
    std::unique_ptr<User> gone(User::instance(false));
    session->signOut();
}

inline void closeHistoryWindows()
{
    delete MsgMgrWnd::instance(false);
    delete Picview::picview()->window();
}

} // namespace ovtest
