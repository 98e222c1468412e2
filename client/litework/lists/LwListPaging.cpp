#include "client/litework/lists/LwListPaging.h"

#include <QAbstractItemModel>
#include <QListView>

bool LwWheelGesture::step(int delta, qint64 nowMs)
{
    if (m_sum == 0) {
        m_lastMs = nowMs;
        m_sum += delta;
    } else if (m_sum > 480) {
        m_sum = 0;
        m_lastMs = 0;
    } else if (nowMs - m_lastMs < 100) {
        m_sum += delta;
        m_lastMs = nowMs;
    } else {
        m_sum = 0;
        m_lastMs = 0;
    }
    if (m_sum > -240)
        return false;
    m_sum = 0;
    m_lastMs = 0;
    return true;
}

bool scrollToNextUnread(QListView* view, int readRole, int& cursor)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return false;
    const int rows = model->rowCount();
    if (cursor >= rows)
        cursor = 0;
    for (int row = cursor; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        if (!index.data(readRole).toBool()) {
            view->scrollTo(index, QAbstractItemView::EnsureVisible);
            cursor = row + 1;
            return true;
        }
    }
    cursor = rows;
    return false;
}
