#pragma once

#include <QLabel>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;

// A grey line across the top of an item view while its model has no rows,
// so that an empty list does not look like a blank area. It follows the
// view's model (also one set later) and lets the mouse through.
class EmptyViewNote : public QLabel {
    Q_OBJECT
public:
    EmptyViewNote(QAbstractItemView* view, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QAbstractItemModel* model);
    void refresh();

    QAbstractItemView* m_view;
    QPointer<QAbstractItemModel> m_model;
};
