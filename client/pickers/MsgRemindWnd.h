#pragma once

#include "client/framework/BaseWnd.h"

#include <QPoint>

#include <string>

class QListView;

// The small "提醒" popup at the bottom right of the screen while unread
// reminders wait: the rows of the reminder model, "忽略未读" and the
// view-all button with the number of rows. It exists only while there is
// something to show: the reminder model makes it (instance) and refreshes
// it after each change; the last row gone, it closes and frees itself, and
// closing it drops every reminder without marking rooms read. GUI thread.
class MsgRemindWnd : public BaseWnd {
    Q_OBJECT
public:
    // With create, made on the first call; otherwise null when there is none.
    static MsgRemindWnd* instance(bool create);
    ~MsgRemindWnd() override;

    // After a change of the model: closes when empty; else, with reminders
    // on, lays out and shows itself (shaking with shake), or hides.
    void refresh(bool shake);
    void setRemindEnabled(bool on);
    void setHideDetail(bool on);

    bool remindEnabled() const { return m_remindEnabled; }

public slots:
    void on_btnIgnoreRemind_clicked();
    // The all-rooms alert switch carries the reminder settings.
    void slotMsgShow(std::string room_id, int alert, int hide_details);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MsgRemindWnd();
    void relayout();
    void updateViewAllText();

    QListView* m_list = nullptr;
    bool m_remindEnabled = true;
    bool m_movedByUser = false;
    bool m_leftPressed = false;
    QPoint m_anchor;
};
