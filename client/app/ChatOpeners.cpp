#include "client/app/ChatOpeners.h"

namespace {

IChatOpeners* g_openers = nullptr;

} // namespace

IChatOpeners* setChatOpeners(IChatOpeners* openers)
{
    IChatOpeners* previous = g_openers;
    g_openers = openers;
    return previous;
}

void openSingleChat(uint32_t uid)
{
    if (g_openers)
        g_openers->openSingleChat(uid);
}

void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId)
{
    if (g_openers)
        g_openers->createGroupChat(uids, groupId);
}

QWidget* chatWndOfRoom(const std::string& roomId)
{
    return g_openers ? g_openers->chatWndOfRoom(roomId) : nullptr;
}
