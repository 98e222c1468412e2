#pragma once

#include "client/pickers/ContactPickerWnd.h"

#include <QList>

#include <cstdint>
#include <set>
#include <string>

// "发送范围": who may read a knowledge article. On "常用范围" the user takes
// one of his companies or departments as a whole (the list then shows its
// members); on "自定义范围" he picks people from the organisation tree, his
// friends ("我的好友" in the tree) and the search, himself always first. The
// caller runs setupUi, may preselect (showRecentTab + preselectScope, or
// showGroupTab + addInvitee), runs exec (1 OK, 2 Cancel or closed, 0 Escape)
// and reads selectMode, scopeType, scopeId, scopeText and selectedUids.
// A click on a company or department row selects it, a second click clears
// it back to the user alone. GUI thread.
class LwSelectRoleWnd : public ContactPickerWnd {
    Q_OBJECT
public:
    // Common-row roles: the organisation of a company row, the group of a department row.
    enum ScopeRole { OrgIdRole = Qt::UserRole + 7, GroupIdRole = Qt::UserRole + 8 };

    // text: kept, not used.
    LwSelectRoleWnd(QWidget* parent, const std::string& text);
    ~LwSelectRoleWnd() override;

    void setupUi();
    void showRecentTab();
    void showGroupTab();
    // Selects the company or department row of that id (the last one when several).
    void preselectScope(uint32_t id);
    // A person shown picked; the same id twice is one row.
    void addInvitee(uint32_t uid, const QString& name);

    // 0 common scope, 1 custom scope.
    int selectMode = 0;
    // 0 none, 1 a whole company, 2 a department; scopeId its id.
    int scopeType = 0;
    uint32_t scopeId = 0;
    std::string scopeText() const { return m_scopeText; }
    QList<uint> selectedUids() const { return m_result; }

public slots:
    void reject() override;
    void on_tabRecently_clicked();
    void on_tabInviteGroup_clicked();
    void on_btnMainOK_clicked() override;
    void slotCommonListItemClicked(QListWidgetItem* item);
    void removeInviteItem(QListWidgetItem* row);
    void slotRemoveInviteItem(const QModelIndex& index);
    void DataMemberClear();
    void UncheckAllItem();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void togglePerson(const PersonClick& click) override;
    void removePickedRow(QListWidgetItem* row) override;
    void setPickedMark(uint32_t uid, int cardKind, bool on) override;
    bool offersGroupBox(uint32_t groupId, bool organisation) const override;
    bool fillGroupRow(QTreeWidgetItem* row) override;

private:
    void fillCommonList();
    void fillTreeRows();
    void clearPicked();
    void selectScope(QListWidgetItem* row, bool company, bool forced);
    void appendScopeMember(uint32_t uid, const QString& name);

    std::string m_text;
    std::string m_scopeText;
    QListWidget* m_common = nullptr;
    ListItemDelegate* m_commonDelegate = nullptr;
    std::set<uint32_t> m_addedOnce;
    QList<uint> m_result;
};
