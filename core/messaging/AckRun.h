#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// The server's acknowledgements of own messages, gathered while a run of
// queued IM data is handled, so that their read states are stored together.
class AckRun {
public:
    struct Ack {
        std::string room_id;
        std::string msg_id;
    };

    void Begin();
    // False outside a run: the acknowledgement is to be handled at once.
    bool Add(const std::string& room_id, const std::string& msg_id);
    size_t Size();
    // The acknowledgements gathered so far, in order of arrival; end closes the run.
    std::vector<Ack> Take(bool end);

private:
    std::mutex mutex;
    bool running = false;
    std::vector<Ack> acks;
};
