#pragma once

#include <QModelIndex>
#include <QObject>
#include <QSize>

class QAbstractItemView;

// A fixed-size button at the right end of every row of an item view, drawn
// by the view's delegate: reports the row whose button the mouse is over
// (an invalid index when none) and presses on it. A child of the view; the
// view still handles every event.
class AbstractItemViewBtn : public QObject {
    Q_OBJECT
public:
    // The button's margins inside the row, then its width and height.
    struct ButtonGeometry {
        int marginLeft = 0;
        int marginTop = 0;
        int marginRight = 0;
        int marginBottom = 0;
        int width = 0;
        int height = 0;
    };

    AbstractItemViewBtn(QAbstractItemView* view, const ButtonGeometry& geometry);
    ~AbstractItemViewBtn() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // The button's rectangle in a row's rectangle.
    QRect buttonRect(const QRect& row) const;

signals:
    void focusInBtn(const QModelIndex& index);
    void btnClicked(const QModelIndex& index);

private:
    QAbstractItemView* m_view;
    int m_marginLeft;
    int m_marginTop;
    int m_marginRight;
    int m_marginBottom;
    QSize m_buttonSize;
};
