#pragma once

namespace ov {
namespace litework {

// A message from the chat server that is no reply notice, as styled JSON.
class IChatServerMessage {
public:
    virtual ~IChatServerMessage() = default;
    // Valid until the next message is stored or the holder goes.
    virtual const char* text() = 0;
};

} // namespace litework
} // namespace ov
