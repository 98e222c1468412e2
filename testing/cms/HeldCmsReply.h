#pragma once

#include <memory>

namespace ovtest {

class FakeCmsServer;

// Holds the management server's answers to one request pair until let go (at
// the latest when it ends, or after ten seconds each), so that a test sees
// what the program does while it waits for them.
class HeldCmsReply {
public:
    HeldCmsReply(FakeCmsServer& server, int type, int subtype);
    ~HeldCmsReply();
    HeldCmsReply(const HeldCmsReply&) = delete;
    HeldCmsReply& operator=(const HeldCmsReply&) = delete;

    void release();
    // A request of the pair came / an answer to one went out.
    bool arrived() const;
    bool answered() const;

private:
    struct State;
    FakeCmsServer& m_server;
    std::shared_ptr<State> m_state;
};

} // namespace ovtest
