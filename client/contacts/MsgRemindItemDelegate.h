#pragma once

#include <QStyledItemDelegate>

struct RemindMsg;

// Paints a row of the unread-reminder popup from its RemindMsg record: a room
// with its avatar, name and a line about its latest message; an invitation
// category with its picture and title; a general reminder. An unread badge
// sits at the right except under the mouse. With details hidden, room rows
// only say that a message or a bulletin arrived.
class MsgRemindItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MsgRemindItemDelegate(bool hideDetail);

    void setHideDetail(bool hide);
    bool hideDetail() const { return m_hideDetail; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // The room row's avatar, name and second line; false when nothing more is drawn.
    bool paintRoom(QPainter* painter, const QRect& r, const RemindMsg& m) const;
    void paintOther(QPainter* painter, const QRect& r, const RemindMsg& m) const;
    void paintInvite(QPainter* painter, const QRect& r, const RemindMsg& m) const;
    QString lineText(const RemindMsg& m) const;

    bool m_hideDetail;
};
