#pragma once

#include "client/app/ChatOpeners.h"

#include <cstdint>
#include <vector>

namespace ovtest {

// Records the conversations asked for instead of opening them; installed
// while it lives, then the conversation windows before it come back.
class ChatOpenerRecorder : public IChatOpeners {
public:
    ChatOpenerRecorder() : m_previous(setChatOpeners(this)) {}
    ~ChatOpenerRecorder() override { setChatOpeners(m_previous); }

    void openSingleChat(uint32_t uid) override { singleChats.push_back(uid); }

    std::vector<uint32_t> singleChats;

private:
    IChatOpeners* m_previous;
};

} // namespace ovtest
