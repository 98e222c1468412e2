#pragma once

// What the user manager's sources share: its login states.

// Login states held by the data model.
enum LoginStep {
    kCancelled = -1,
    kIdle = 0,
    kCmsLogin = 1,
    kCmsAccepted = 2,
    kImConnecting = 3,
    kLoggedIn = 4,
    kOffline = 5,
};
