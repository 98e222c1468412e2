#pragma once

#include "client/framework/BaseWnd.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MembListModel;
class MemberMenu;
class QLabel;
class QListView;
class QVBoxLayout;

// "消息阅读状态": who of a group has read one own message and who has not, in
// two lists; a member's menu opens a chat, the card, a mention in the group
// window's input or a friend request. A snapshot: later read reports do not
// change it. A child dialog of the group window.
class GrpReadStatWnd : public BaseWnd {
    Q_OBJECT
public:
    explicit GrpReadStatWnd(QWidget* parent);
    ~GrpReadStatWnd() override;

    // Opens the window over the conversation window for a message's read map
    // (member to has-read), only while some but not all members have read it:
    // at the window's position plus a fifth of its size, in front. Null when
    // nothing opens.
    static GrpReadStatWnd* showFor(QWidget* chatWnd, const std::map<uint32_t, bool>& readMap);

    // The single-chat room ids of the members who have read and who have not;
    // the lists and counts are built from them each time the window shows.
    std::vector<std::string> readIds;
    std::vector<std::string> unreadIds;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected slots:
    void on_itemdoubleClicked(const QModelIndex& index);
    void on_itemClicked(const QModelIndex& index);
    void slotItemPressedRd(const QModelIndex& index);
    void slotItemPresseduRd(const QModelIndex& index);
    void slotSingleChat_GrpRduRd();
    void slotShowProfile_GrpRduRd();
    void slotAddFriend_GrpRduRd();
    void slotCallTA_GrpRduRd();

private:
    QListView* addColumn(const char* labelName, const char* layoutName, QLabel** label,
                         MembListModel** model);
    void pressed(const QModelIndex& index);
    static void fill(MembListModel* model, const std::vector<std::string>& roomIds);

    QListView* m_unreadView = nullptr;
    MembListModel* m_unreadModel = nullptr;
    QListView* m_readView = nullptr;
    MembListModel* m_readModel = nullptr;
    QLabel* m_readLabel = nullptr;
    QLabel* m_unreadLabel = nullptr;
    MemberMenu* m_menu = nullptr;
    // The member of the row pressed last (a copy: showing again rebuilds the rows).
    uint32_t m_pressedUid = 0;
    QString m_pressedName;
    Qt::MouseButtons m_pressedButtons = Qt::NoButton;
};
