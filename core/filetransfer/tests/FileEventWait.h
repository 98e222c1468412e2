#pragma once

#include "core/client/tests/ClientTestSupport.h"
#include "core/filetransfer/FileEvent.h"

// Waits for a file event with that status after the first `from` events
// (bounded); null when none came.
inline const FileEvent* waitForFileStatus(clienttest::RecordingClient& client, int status, size_t from = 0,
                                          int timeoutMs = 60000)
{
    for (size_t n = from + 1; client.waitFor(OrvanEvent::FILE_STATE, n, timeoutMs); ++n) {
        const FileEvent* event = client.events<FileEvent>(OrvanEvent::FILE_STATE)[n - 1];
        if (event->status == status)
            return event;
    }
    return nullptr;
}

// The statuses of the file events so far, in arrival order.
inline std::vector<int> fileStatuses(clienttest::RecordingClient& client)
{
    std::vector<int> statuses;
    for (const FileEvent* event : client.events<FileEvent>(OrvanEvent::FILE_STATE))
        statuses.push_back(event->status);
    return statuses;
}
