/*
 * Shows or hides a label laid over an item view according to the row count under the view's root
 * index. The view's resize and show events and the model's row, reset and layout signals lead to
 * refresh, which decides both place and visibility. follow moves the signal connections when the
 * model is exchanged.
 */
#include "client/framework/EmptyViewNote.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>

#include <algorithm>

namespace {

constexpr int kTopGap = 40;
constexpr int kSideGap = 12;

} // namespace

EmptyViewNote::EmptyViewNote(QAbstractItemView* view, const QString& text) : QLabel(view), m_view(view)
{
    setObjectName(QStringLiteral("emptyViewNote"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setStyleSheet(QStringLiteral("color: #8c96a0; background: transparent;"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    view->installEventFilter(this);
    follow(view->model());
}

bool EmptyViewNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        // A model set later is noticed here, at the view's next resize or show.
        if (m_view->model() != m_model)
            follow(m_view->model());
        refresh();
    }
    return QLabel::eventFilter(watched, event);
}

void EmptyViewNote::follow(QAbstractItemModel* model)
{
    // Otherwise changes in the old model would go on triggering refresh.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, changed, this, &EmptyViewNote::refresh);
        connect(model, &QAbstractItemModel::modelReset, this, &EmptyViewNote::refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, &EmptyViewNote::refresh);
    }
    refresh();
}

void EmptyViewNote::refresh()
{
    // m_model turns null when the model is destroyed, which counts as empty.
    const bool empty = !m_model || m_model->rowCount(m_view->rootIndex()) == 0;
    if (empty) {
        // A view 200 wide gives a note 176 wide.
        const int width = std::max(0, m_view->width() - 2 * kSideGap);
        setGeometry(kSideGap, kTopGap, width, heightForWidth(width));
        raise();
    }
    setVisible(empty);
}
