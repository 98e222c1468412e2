#pragma once

#include "client/framework/MyEventFliter.h"

#include <QModelIndex>

class QAbstractItemView;

// An event filter on an item view and its viewport: Return or Enter in the
// view reports the view's current index, and while flags has bit 0 or 1 a
// hover widget that the owner supplies row by row (itemWidgetShow, connected
// directly) stands over the row under the mouse. Made with the view as parent.
class AbstractViewEventFilter : public MyEventFliter {
    Q_OBJECT
public:
    AbstractViewEventFilter(QAbstractItemView* view, int flags);
    ~AbstractViewEventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Forgets the row and hides the shown widget (the owner changed its rows).
    void hideItemWidget();

    int flags() const { return m_flags; }
    QModelIndex hoveredIndex() const { return m_hoveredIndex; }
    QWidget* itemWidget() const { return m_itemWidget; }

signals:
    void keyEntered(const QModelIndex& index);
    void itemWidgetShow(const QModelIndex& index, QWidget** widget);

private:
    bool managesWidget() const { return (m_flags & 3) != 0; }
    void mouseMoved(const QPoint& pos);
    void viewportLeft();

    QAbstractItemView* m_view;
    // Held from the start: a view being destroyed sends its viewport a last
    // leave when it is no longer a view.
    QWidget* m_viewport;
    QModelIndex m_hoveredIndex;
    QWidget* m_itemWidget = nullptr;
    int m_flags;
};
