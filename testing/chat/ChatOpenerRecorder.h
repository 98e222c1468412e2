#pragma once

#include "client/app/ChatOpeners.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Records the conversations asked for instead of opening them; installed
// while it lives, then the conversation windows before it come back. The
// test names the windows that count as open.
class ChatOpenerRecorder : public IChatOpeners {
public:
    ChatOpenerRecorder() : m_previous(setChatOpeners(this)) {}
    ~ChatOpenerRecorder() override { setChatOpeners(m_previous); }

    void openSingleChat(uint32_t uid) override { singleChats.push_back(uid); }
    void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) override
    {
        groupChats.emplace_back(uids, groupId);
    }
    QWidget* chatWndOfRoom(const std::string& roomId) override
    {
        auto it = openWindows.find(roomId);
        return it == openWindows.end() ? nullptr : it->second;
    }

    std::vector<uint32_t> singleChats;
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> groupChats;
    std::map<std::string, QWidget*> openWindows;

private:
    IChatOpeners* m_previous;
};

} // namespace ovtest
