#pragma once

#include "client/framework/BaseWnd.h"

#include <QModelIndex>
#include <QPixmap>

#include <cstdint>
#include <map>

class AbstractItemViewBtn;
class AbstractViewEventFilter;
class ListItemDelegate;
class QCheckBox;
class PYSearchView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SearchBarWidget;
class TreeItemDelegate;

// What the contact pickers share: the source tabs (an optional recent list,
// the organisation tree read group by group, where pickers may offer a box
// on group rows that picks or drops all their members, the friends), the search box
// whose results replace the tabs while a keyword is typed, and the picked
// list with its counter, its limit and a remove button per row. Each picker
// names its description, texts and limit, fills its recent list, decides
// what a click on a person does and what OK does; the rows' roles are those
// of the row painters. GUI thread.
class ContactPickerWnd : public BaseWnd {
    Q_OBJECT
public:
    enum Role {
        GroupRole = Qt::UserRole + 1,
        IdRole = Qt::UserRole + 2,
        RoomIdRole = Qt::UserRole + 3,
        NameRole = Qt::UserRole + 4,
        AvatarRole = Qt::UserRole + 5,
        KindRole = Qt::UserRole + 6,
        OrgGroupRole = Qt::UserRole + 8,
        CardKindRole = Qt::UserRole + 9
    };

    ~ContactPickerWnd() override;

    int limit() const { return m_limit; }
    int pickedCount() const;
    bool isPicked(uint32_t uid) const { return m_picked.count(uid) != 0; }
    QListWidget* pickedList() const { return m_pickedList; }

public slots:
    void slotSearchChanged(const QString& keyword);
    void slotCancelSearch();
    void on_tabInviteGroups_buttonPressed(int id);
    void slotOrgItemClicked(QTreeWidgetItem* item, int column);
    void slotSearchItemClicked(const QModelIndex& index);
    void slotMouseInbtn(const QModelIndex& index);
    void on_btnCancel_clicked();
    // The group box: over a hovered group row (whole organisations only for
    // their administrators), checked when all its members but the user are
    // picked.
    void slotOrgTreeItemWidgetShow(const QModelIndex& index, QWidget** widget);
    void slotGrpBoxClicked();

public:
    // OK: each picker declares it as its slot.
    virtual void on_btnMainOK_clicked() = 0;

protected:
    struct Texts {
        QString description; // ":/wnd/..."
        QString counter;     // %1 the count, %2 (when present) the limit
        QString limitReached;
        int minPicked = 1;
        bool selfChecked = false;
        bool groupBox = false;
    };
    // Where a person was clicked.
    enum Source { FromRecent, FromTree, FromFriends, FromSearch };
    struct PersonClick {
        uint32_t uid = 0;
        QString name;
        QPixmap avatar;
        Source source = FromFriends;
        uint32_t groupId = 0;                 // tree: the group row above the member
        bool friendResult = false;            // search: a friend result, else a member
        const QListWidgetItem* row = nullptr; // list sources: the clicked row
    };

    ContactPickerWnd(QWidget* parent, const Texts& texts, int limit);
    // Builds the window; derived constructors call it once.
    void setupUi();

    // Hooks. Adds the recent conversations or contacts (where the form has them).
    virtual void fillRecent() {}
    // The latest single-chat peers, newest first, at most count of them.
    void addLatestContacts(int count);
    // A click on a person: removes a picked one, else adds unless full.
    virtual void togglePerson(const PersonClick& click);
    // Marks or unmarks the user in every source view and the search results.
    virtual void setPickedMark(uint32_t uid, int cardKind, bool on);
    // Takes the row out (user rows only); pickers with other rows extend it.
    virtual void removePickedRow(QListWidgetItem* row);
    // Whether a hovered group row offers the group box: whole organisations
    // (top-level rows) only to their administrators.
    virtual bool offersGroupBox(uint32_t groupId, bool organisation) const;
    // Fills a group row clicked open for the first time: its child groups and
    // joined members from the organisation model; false (nothing filled, the
    // row stays closed) when the model has no such group.
    virtual bool fillGroupRow(QTreeWidgetItem* row);

    // Shows "添加失败" with the limit text when the list is full.
    bool isFull();
    void updateCounter();
    void setLimit(int limit);
    // Marks, records and appends a row built from the user (or a copy of
    // source); false when the user is picked already.
    bool addPickedUser(uint32_t uid, const QString& name, const QPixmap& avatar, int cardKind = 0,
                       const QListWidgetItem* source = nullptr);
    void removePickedUser(uint32_t uid);
    // Appends a row and updates the counter.
    void appendPickedRow(QListWidgetItem* row);
    void refreshRemoveButtonHover(int rowNumber);
    // Picks (checked) or drops every member of the group row; picking is
    // refused whole above the limit, members picked already counted again.
    // The signed-in user is never picked or dropped here.
    void setGroupPicked(bool checked, QTreeWidgetItem* row);
    // The offline message, when the user is not online; true then.
    bool refuseOffline();
    void repaintSources();
    // The picked user's card kind (0 where pickers have none).
    std::map<uint32_t, int>& picked() { return m_picked; }
    QListWidgetItem* pickedRowOf(uint32_t uid) const;

    static QPixmap userAvatar(uint32_t uid);
    static QListWidgetItem* personRow(uint32_t uid, const QString& name, const QPixmap& avatar);

    QStackedWidget* m_stacked = nullptr;
    QStackedWidget* m_stackedView = nullptr;
    QListWidget* m_recent = nullptr;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_friends = nullptr;
    QListWidget* m_pickedList = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_ok = nullptr;
    SearchBarWidget* m_searchBar = nullptr;
    PYSearchView* m_searchView = nullptr;
    ListItemDelegate* m_recentDelegate = nullptr;
    TreeItemDelegate* m_treeDelegate = nullptr;
    ListItemDelegate* m_friendDelegate = nullptr;
    ListItemDelegate* m_pickedDelegate = nullptr;
    AbstractItemViewBtn* m_removeButton = nullptr;
    QWidget* m_groupBoxWidget = nullptr;
    QCheckBox* m_groupBox = nullptr;
    AbstractViewEventFilter* m_hoverFilter = nullptr;

private:
    void setupGroupBox();
    void markGroupRows(QTreeWidgetItem* row, bool checked);
    void fillTree();
    void fillFriends();
    void setupPickedList();
    void listClicked(QListWidgetItem* item, Source source);

    Texts m_texts;
    int m_limit;
    std::map<uint32_t, int> m_picked;
};
