/*
 * Keeps one conversation window registry, created by the first registration. Lookups pass false to
 * instance, so searching before any window is registered gives null and creates nothing.
 */
#include "client/app/ChatWndRegistry.h"

namespace {

ChatWndRegistry* g_chatRegistry = nullptr;

} // namespace

ChatWndRegistry* ChatWndRegistry::instance(bool create)
{
    if (!g_chatRegistry && create)
        g_chatRegistry = new ChatWndRegistry();
    return g_chatRegistry;
}

void registerChatWnd(const std::string& roomId, QWidget* wnd)
{
    ChatWndRegistry::instance(true)->add(roomId, wnd);
}

QWidget* findChatWnd(const std::string& roomId)
{
    const ChatWndRegistry* registry = ChatWndRegistry::instance(false);
    return registry ? registry->find(roomId) : nullptr;
}
