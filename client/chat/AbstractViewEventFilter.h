#pragma once

#include <QModelIndex>
#include <QObject>

class QAbstractItemView;

// An event filter on an item view and its viewport: Return or Enter in the
// view reports the view's current index. Made with the view as parent; the
// hover kind says what hovering a row shows.
class AbstractViewEventFilter : public QObject {
    Q_OBJECT
public:
    AbstractViewEventFilter(QAbstractItemView* view, int hoverKind);

    int hoverKind() const { return m_hoverKind; }

signals:
    void keyEntered(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_view;
    int m_hoverKind;
};
