#pragma once

#include "client/framework/BaseWnd.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "添加好友": finds a person to befriend in the organisation tree of the
// user's organisations or by mobile number, and hands him to the friend
// request. One at a time; deleted on close.
class AddFriendWnd : public BaseWnd {
    Q_OBJECT
public:
    // Tree item data (column 0).
    enum Role { GroupRole = 257, IdRole = 258, NameRole = 260, AvatarRole = 261 };

    // With create, a missing window is built; without, null when none is open.
    static AddFriendWnd* instance(bool create);
    ~AddFriendWnd() override;

private slots:
    void on_stackedWidget_currentChanged(int index);
    void on_tabAddFriendGroup_buttonPressed(int id);
    void on_treeOrg_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeOrg_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_btnAddOrgMemb_clicked();
    void on_btnAddMobile_clicked();

private:
    AddFriendWnd();
    // The group's departments and members as child rows of the item.
    void addGroupRows(QTreeWidgetItem* item, unsigned groupId);
    void showMember(uint32_t uid, const QString& name);

    // While a mobile number is looked up: its button waits, the number stays.
    void setMobileLookupBusy(bool busy);

    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_info = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_mobile = nullptr;
    QPushButton* m_addMember = nullptr;
    QPushButton* m_isFriend = nullptr;
    QLineEdit* m_editMobile = nullptr;
    QTreeWidget* m_tree = nullptr;
    uint32_t m_shownUid = 0; // the member on the details page
};
