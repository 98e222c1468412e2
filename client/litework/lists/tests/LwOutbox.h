#pragma once

#include <string>
#include <vector>

class OrvanClient;

namespace lwtest {

// A post of the signed-in user (张伟) that the server refused.
struct OutboxWork {
    std::string localId;
    int type;
    std::string title;
};

// Keeps refused posts in the signed-in account's outbox, as a refused post
// leaves them, while it lives; they leave it as an accepted resend removes
// them.
class OutboxGuard {
public:
    OutboxGuard(OrvanClient& client, const std::vector<OutboxWork>& works);
    ~OutboxGuard();

private:
    OrvanClient& m_client;
    std::vector<OutboxWork> m_works;
};

} // namespace lwtest
