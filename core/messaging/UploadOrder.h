#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Own picture and voice messages of one room go out in the order they were
// made, whichever upload ends first: a message whose upload has ended waits
// for the room's messages made before it. Any thread.
class UploadOrder {
public:
    using Release = std::function<void()>;

    // The next place in the room's line (taken when the message is made).
    uint64_t Join(const std::string& room);
    // The message at that place may go: release sends it or ends it failed.
    // Runs it, and every later one of the room already ready, in their order
    // on the calling thread; once an earlier one is ready, when that is.
    void Ready(const std::string& room, uint64_t place, Release release);

private:
    struct Line {
        uint64_t joined = 0;
        uint64_t next = 0;
        std::map<uint64_t, Release> ready;
        // A thread runs the line's releases now; others leave theirs to it.
        bool running = false;
    };

    std::mutex m_mutex;
    std::map<std::string, Line> m_lines;
};
