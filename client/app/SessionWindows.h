#pragma once

// Hides and deletes every window of the session that is still there, hidden
// ones and ones that refused to close too: the windows that free themselves
// when closed (Qt::WA_DeleteOnClose) and have no parent. Windows that another
// object owns go with their owner. Called once the session's event loop has
// ended, so that no window of one account outlives it into the next login.
void closeSessionWindows();
