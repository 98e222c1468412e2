#pragma once

#include <QItemDelegate>

// The delegate of the emoticon picker's lists: it paints nothing, so a row
// shows only the grid placed in it, without selection or focus marks.
class FaceListDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit FaceListDelegate(QObject* parent = nullptr);
    ~FaceListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void drawFocus(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect) const override;
};
