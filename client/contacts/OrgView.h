#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTreeView>

#include <memory>

class OrgMenus;
class OrgModel;
class OrgWindows;
struct NodeData;
struct OrgGroupNode;
struct OrgMemberNode;

// Drives the main window's organisation tree "treeOrg": binds it to the
// organisation model and row painter, opens groups on click, reacts to double
// clicks and offers the context menus of organisations, departments and
// members with their permission checks and limits. The main window holds it
// and calls setupUi with its form; it deletes the model with itself, so each
// sign-in gets a fresh one. Commands work on the row the menu was opened on
// (without a menu, the current row), held by ids and names: a refresh or an
// organisation event while the menu or a box is open neither moves them to
// another row nor leaves them on a freed node. GUI thread.
class OrgView : public QObject {
    Q_OBJECT
public:
    explicit OrgView(OrgWindows& windows);
    ~OrgView() override;

    void setupUi(QWidget* mainForm);
    // Repaints the rows (avatars turn grey or coloured with the presence).
    void repaint();
    // A group chat of the group's members (the user included); false, with
    // nothing done, when they are more than limit.
    bool createGroupChatFromGroup(unsigned groupId, int limit);

    QTreeView* tree() const { return m_tree; }

public slots:
    void slotTreeClicked(const QModelIndex& index);
    void slotTreeDblClk(const QModelIndex& index);
    void slotContextMenu(const QPoint& pos);
    void slotOrgChat();
    void slotGrpSend();
    void slotOrgProfile();
    void slotExitOrg();
    void slotGroupChat();
    void slotGrpTopMost();
    void slotGrpInfo();
    void slotAnnounce();
    void slotSingleChat();
    void slotEmail();
    void slotMembCard();
    void slotactAddFriend();
    void slotMsgRecord();
    void slotInviteToJoin();

private:
    // A row of the tree as the commands need it.
    struct Row {
        enum Kind { None, Group, Member } kind = None;
        unsigned groupId = 0; // the group, or the member's group (0 without one)
        QString name;         // the group's or the member's
        unsigned orgId = 0;   // the organisation the group belongs to
        QString orgName;
        bool pinned = false;
        bool limited = false;
        uint32_t uid = 0;
        uint64_t memberId = 0;
        bool joined = false;
    };
    static Row rowOf(const NodeData* node);
    // The row the open menu was opened on, else the current one.
    Row chosen() const;
    // The member's group id (0 without one).
    static unsigned groupOf(const OrgMemberNode& member);
    // A box titled "提示" over the main window; true when OK was pressed.
    static bool ask(const QString& text, bool withCancel);

    OrgWindows& m_windows;
    QPointer<QTreeView> m_tree;
    OrgModel* m_model = nullptr;
    std::unique_ptr<OrgMenus> m_menus;
    Row m_menuRow;
};
