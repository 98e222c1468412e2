#include "client/chat/DownAttachmentWnd.h"

#include "client/chat/AttachmentObj.h"

#include <QPainter>

#include <algorithm>

DownAttachmentWnd::DownAttachmentWnd(const std::vector<Orvan::FileInfo>& files) : m_files(files)
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        auto* card = new AttachmentObj(this, m_files[i], static_cast<int>(i));
        connect(card, &AttachmentObj::signalUpdate, this, qOverload<>(&QWidget::update));
        m_cards.push_back(card);
    }
}

int DownAttachmentWnd::perRow() const
{
    return std::max(1, (width() - 10) / 170);
}

void DownAttachmentWnd::updateHeight()
{
    setFixedHeight(static_cast<int>(m_files.size()) > perRow() ? 123 : 64);
    updateGeometry();
    update();
}

void DownAttachmentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf2, 0xf2, 0xf2));
    for (AttachmentObj* card : m_cards)
        card->paintCard(painter, perRow());
}
