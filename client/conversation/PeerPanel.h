#pragma once

#include "client/contacts/OrgInfoAboutCard.h"

#include <QObject>
#include <QString>

#include <cstdint>

class Menu;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The single chat's side panel, over the controls of the window's form: the
// peer's photo, name, presence and mobile number, his organisation
// memberships, and the chat-settings button with its menu ("创建群聊",
// "消息免打扰"). The window decides what it shows; the panel belongs to the
// form. GUI thread.
class PeerPanel : public QObject {
    Q_OBJECT
public:
    // Binds to the form's btnMemberName, edit_Mobile, label_online, btnAvatar,
    // btnChatSet and treeWidget and fills the organisation rows of peer.
    PeerPanel(QWidget* form, uint32_t peer);
    ~PeerPanel() override;

    // The name on the name button: elided to 85 px with the raw name as tool
    // tip, or in full with the tool tip left as it was. "&" shows as itself.
    void showName(const QString& name, bool elide);
    // Written only while the field is empty: a shown number stays.
    void showMobile(const QString& mobile);
    // The peer's photo file (the core fetches a missing one), else the
    // built-in person picture.
    void showPhoto();
    // "在线" / "手机在线" in green, else "离线" in grey.
    void showPresence(bool onPc, bool onPhone);

    Menu* chatSetMenu() const { return m_menu; }
    QAction* createGroupAction() const { return m_createGroup; }
    QAction* noDisturbAction() const { return m_noDisturb; }
    // Both actions enabled as allowed, "消息免打扰" checked as muted, without
    // announcing the check.
    void updateChatSetMenu(bool allowed, bool muted);

    QPushButton* nameButton() const { return m_name; }

private:
    uint32_t m_peer;
    QPushButton* m_name = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLabel* m_presence = nullptr;
    QPushButton* m_avatar = nullptr;
    QPushButton* m_chatSet = nullptr;
    Menu* m_menu = nullptr;
    QAction* m_createGroup = nullptr;
    QAction* m_noDisturb = nullptr;
    OrgInfoAboutCard m_orgCard;
};
