#pragma once

#include "client/framework/BaseWnd.h"

#include <QModelIndex>
#include <QPoint>

#include <string>

class AbstractViewEventFilter;
class QListView;
class RemindWindows;
struct RemindMsg;

// The small "提醒" popup at the bottom right of the screen while unread
// reminders wait: the rows of the reminder model, "忽略未读" and the
// view-all button with the number of rows. A click on a row opens its
// conversation or the validation window; a hovered room row offers a button
// that ignores it. It exists only while there is something to show: the
// reminder model makes it (instance) and refreshes it after each change; the
// last row gone, it closes and frees itself, and closing it drops every
// reminder without marking rooms read. GUI thread.
class MsgRemindWnd : public BaseWnd {
    Q_OBJECT
public:
    // With create, made on the first call; otherwise null when there is none.
    static MsgRemindWnd* instance(bool create);
    ~MsgRemindWnd() override;
    // The openers of conversations and validation pages (the main window's);
    // not owned; null leaves rows unopened.
    static void setWindows(RemindWindows* windows);

    // After a change of the model: closes when empty; else, with reminders
    // on, lays out and shows itself (shaking with shake), or hides.
    void refresh(bool shake);
    void setRemindEnabled(bool on);
    void setHideDetail(bool on);

    bool remindEnabled() const { return m_remindEnabled; }
    QModelIndex hoveredIndex() const { return m_hoveredIndex; }

public slots:
    void itemClicked(const QModelIndex& index);
    void on_btnViewReminds_clicked();
    // All: marks every reminded room read and drops the rows. Otherwise the
    // reminder under the pointer, when it is the hovered one.
    void itemIgnored(bool all = false);
    void on_btnIgnoreRemind_clicked();
    void showItemWidget(const QModelIndex& index, QWidget** widget);
    // The all-rooms alert switch carries the reminder settings.
    void slotMsgShow(std::string room_id, int alert, int hide_details);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    MsgRemindWnd();
    void initIgnoreOverlay();
    void relayout();
    void updateViewAllText();
    // The model's row of the reminder as it was copied, or invalid.
    QModelIndex currentIndexOf(const RemindMsg& copy) const;

    QListView* m_list = nullptr;
    QModelIndex m_hoveredIndex;
    QWidget* m_ignoreOverlay = nullptr;
    AbstractViewEventFilter* m_hoverFilter = nullptr;
    bool m_pointerOutside = true;
    bool m_leaveReported = true;
    bool m_remindEnabled = true;
    bool m_movedByUser = false;
    bool m_leftPressed = false;
    QPoint m_anchor;
};
