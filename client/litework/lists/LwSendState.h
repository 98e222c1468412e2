#pragma once

// Where a work item stands on its way to the work server: every work read
// from the work database is Sent; a work written here is Sending until the
// server answers; a failed post (and every work of the outbox) is SendFailed.
struct LwSendState {
    enum Value : int {
        Sent = 0,
        Sending = 1,
        SendFailed = -1,
        Draft = 2,
    };
};
