#pragma once

#include "client/app/WndRegistry.h"

// The open conversation windows by room id. Conversation windows are opened
// only through the open functions, so each room has at most one; each removes
// itself in its destructor. The main window sets the default size.
class ChatWndRegistry : public WndRegistry {
public:
    // Made by the first registration, never freed; null before it without create.
    static ChatWndRegistry* instance(bool create);

    // A window created for a room-creation key takes the room id the server confirmed.
    using WndRegistry::rename;

private:
    ChatWndRegistry() = default;
};

// Adds through the registry, creating it.
void registerChatWnd(const std::string& roomId, QWidget* wnd);
// Null when there is no registry or no window for the room.
QWidget* findChatWnd(const std::string& roomId);
