#pragma once

#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <cstdint>
#include <memory>

class FriendModel;
class Menu;
class QAction;
class QKeyEvent;
class RosterWindows;
struct FriendNode;
struct NodeData;

// Drives the main window's friend tree "treeFriend": binds it to the friend
// model and row painter, opens and closes groups on a click, opens chats on a
// double click and offers the friend and own-devices menus. Commands work on
// the friend the menu was opened on (without a menu, the current row), held by
// id: a refresh while the menu is open does not move them to another friend.
// The main window holds it and calls setupUi with its
// form; it deletes the model with itself, so each sign-in gets a fresh one.
// GUI thread.
class RosterView : public QObject {
    Q_OBJECT
public:
    explicit RosterView(RosterWindows& windows);
    ~RosterView() override;

    void setupUi(QWidget* mainForm);
    // Repaints the rows (avatars turn grey or coloured with the presence).
    void repaint();
    // Key presses of the friend page; none has a meaning here.
    void handleKeyPress(QKeyEvent* event);

    QTreeView* tree() const { return m_tree; }
    Menu* friendMenu() const { return m_friendMenu.get(); }
    Menu* deviceMenu() const { return m_deviceMenu.get(); }

public slots:
    void slotClicked(const QModelIndex& index);
    void slotDoubleClicked(const QModelIndex& index);
    void slotContextMenu(const QPoint& pos);
    void slotSingleChat();
    void slotShowProfile();
    void slotMarkStar();
    void slotDelFriend();
    void slotMsgRecord();
    void slotOpenWnd();
    void slotOpenCard();
    void slotDeviceMsgRecord();

private:
    // A friend as the commands need it; uid 0: none.
    struct Chosen {
        uint32_t uid = 0;
        bool starred = false;
    };
    NodeData* currentNode() const;
    // The friend the open menu was opened on, else the current one.
    Chosen chosen() const;

    RosterWindows& m_windows;
    QPointer<QTreeView> m_tree;
    FriendModel* m_model = nullptr;
    std::unique_ptr<Menu> m_friendMenu;
    std::unique_ptr<Menu> m_deviceMenu;
    QAction* m_sendAction = nullptr;
    QAction* m_starAction = nullptr;
    QAction* m_deleteAction = nullptr;
    Chosen m_menuFriend;
};
