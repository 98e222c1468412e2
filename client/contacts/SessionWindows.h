#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QWidget;

// The windows that the session list opens, as the main window offers them:
// conversations through the window registry, cards, the history window and
// the rename dialog. The main window implements it and
// hands it to the session list controller when it makes the controller.
class SessionWindows {
public:
    virtual ~SessionWindows() = default;

    // Opens or raises the conversation of the room by room type (and marks the
    // room read); ownName tells a group window that the name is the room's own.
    virtual bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                                    bool ownName) = 0;
    virtual void openDeviceChat() = 0;
    // The open conversation window registered for the room, or null.
    virtual QWidget* findChatWnd(const std::string& roomId) = 0;
    // The open conversation window of the room (the own-devices and customer
    // service windows included), or null; never creates one.
    virtual QWidget* chatWndOfRoom(const std::string& roomId) = 0;
    virtual void openPersonalCard(uint32_t uid) = 0;
    // The history window on the room, shown and raised.
    virtual void showRoomHistory(int roomType, const std::string& roomId) = 0;
    // The rename dialog of the room over parent, filled with its name, run modally.
    virtual void modifySubject(QWidget* parent, const std::string& roomId, const QString& name) = 0;
};
