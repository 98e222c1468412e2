#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QListView>
#include <QObject>
#include <QPointer>

#include <memory>

class QKeyEvent;
class QModelIndex;
class QPoint;
class SessionMenus;
class SessionModel;
class SessionWindows;
struct SessionData;

// Drives the main window's session list "listSession": binds it to the
// session model and row painter, opens conversations on double click, Return
// or Enter, shows one context menu per room type and carries out its actions,
// and follows the core's new messages, member changes and unread counts. The
// main window holds it and calls setupUi with its form; it deletes the session
// model with itself, so each sign-in gets a fresh one. GUI thread.
class SessionView : public QObject {
    Q_OBJECT
public:
    explicit SessionView(SessionWindows& windows);
    ~SessionView() override;

    void setupUi(QWidget* mainForm);
    // Repaints the rows (avatars turn grey or coloured with the presence).
    void repaint();
    void handleKeyPress(QKeyEvent* event);

    QListView* list() const { return m_list; }

public slots:
    void slotContextMenu(const QPoint& pos);
    void slotOpenSession();
    void slotTopMost();
    void slotModifySubject();
    void slotShowProfile();
    void slotRemoveSession();
    void slotOpenAnnounceList();
    void slotExitRoom();
    void slotItemClicked(const QModelIndex& index);
    void slotItemPressed(const QModelIndex& index);
    void slotOpenDeviceWnd();
    void slotOpenDeviceCard();
    void slotListDblClk(const QModelIndex& index);
    void slotMsgNoDisturb(bool on);
    void slotEvent_msgRecvedLatest(Orvan::RoomMsg msg);
    void slotEvent_roomMemberChanged(Orvan::DATA_CHANGE_TYPE type, std::string room_id,
                                     std::vector<uint> uids, uint uid, Orvan::ERROR_CODE err);
    void slotEvent_msgRecvedUnreadCount(std::string room_id);

private:
    // The row a command acts on: while a menu is open, the row it was opened
    // on (none when that row has left the list), else the current row.
    SessionData* chosenSession() const;
    void openSession(const SessionData& s);
    void noticeIncoming(const Orvan::RoomMsg& msg);
    void writeMemberLine(const std::string& roomId, const QString& text);

    SessionWindows& m_windows;
    QPointer<QListView> m_list;
    SessionModel* m_model = nullptr;
    std::unique_ptr<SessionMenus> m_menus;
    // The room of the open context menu.
    std::string m_menuRoomId;
    bool m_clickPending = false;
    int m_pressedButtons = 0;
};
