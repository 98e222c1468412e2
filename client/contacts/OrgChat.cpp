#include "client/contacts/OrgChat.h"

#include <QPainter>

orgChat::orgChat(const QStringList& path, bool full, QWidget* parent)
    : QWidget(parent), m_path(path), m_full(full)
{
    if (!m_full && !m_path.isEmpty())
        m_path.removeLast();
    if (!m_path.isEmpty())
        setFixedHeight(m_full ? 23 * m_path.size() + 12 : 24 * m_path.size() - 10);
}

void orgChat::paintEvent(QPaintEvent*)
{
    if (m_path.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    static const QPixmap mark(":/Res/card/orgSubGrp.png");
    const int count = m_path.size();
    if (m_full) {
        const QString caption = tr("组织：");
        painter.drawText(65, 23, caption + m_path.last());
        const int x0 = 65 + painter.fontMetrics().horizontalAdvance(caption);
        for (int k = 1; k < count; ++k) {
            const int baseline = 23 * (k + 1);
            painter.drawPixmap(x0 + 12 * k - 6, baseline - 10, mark);
            painter.drawText(x0 + 12 * k + 3, baseline, m_path.at(count - 1 - k));
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        const int baseline = 12 * (2 * k + 1);
        painter.drawPixmap(39 + 12 * k, baseline - 10, mark);
        painter.drawText(46 + 12 * k, baseline, m_path.at(count - 1 - k));
    }
}
