#pragma once

#include "client/framework/BaseWnd.h"

#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <vector>

class MemberMenu;
class MembListModel;
class QLabel;
class QListView;

// The member list of a work item, opened from its panel: who can see it
// (listMode 0, "谁能看"), whom a reply may mention (1, "可@范围": a left click
// hands the member back) or who has read it (2, "阅读状态"). A double click
// opens a chat; a right click the member's menu. Rebuilt from the ids every
// time it is shown; deleted when closed. GUI thread.
class LwSendScopeWnd : public BaseWnd {
    Q_OBJECT
public:
    explicit LwSendScopeWnd(QWidget* parent);
    ~LwSendScopeWnd() override;

    void setMemberIds(const std::vector<uint>& ids);

    // 0 visibility, 1 mentions, 2 read state; set before the window shows.
    int listMode = 0;

signals:
    void signal_LwMemClicked(uint uid, QString name, LwSendScopeWnd* wnd);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected slots:
    void on_itemdoubleClicked(QModelIndex index);
    void on_itemClicked(QModelIndex index);
    void slotItemPressed(QModelIndex index);
    void slotSingleChat_GrpRduRd();
    void slotShowProfile_GrpRduRd();
    void slotAddFriend_GrpRduRd();
    void slotCallTA_GrpRduRd();

private:
    void setupUi();
    void fillMembers();

    MemberMenu* m_menu = nullptr;
    // The member of the row pressed last (a copy: showing again rebuilds the rows).
    bool m_hasPressed = false;
    uint32_t m_pressedUid = 0;
    QString m_pressedName;
    MembListModel* m_model = nullptr;
    QLabel* m_countLabel = nullptr;
    QListView* m_view = nullptr;
    Qt::MouseButtons m_pressedButtons = Qt::NoButton;
    std::vector<uint> m_memberIds;
};
