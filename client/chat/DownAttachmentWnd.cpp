/*
 * Makes one card per file and paints them all from a single paint event. Each paint works out the
 * cards per row from the current width, but the height follows only when updateHeight is called,
 * so the host calls it once the width is set.
 */
#include "client/chat/DownAttachmentWnd.h"

#include "client/chat/AttachmentGrid.h"
#include "client/chat/AttachmentObj.h"

#include <QPainter>

DownAttachmentWnd::DownAttachmentWnd(const std::vector<Orvan::FileInfo>& files) : m_files(files)
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        auto* card = new AttachmentObj(this, m_files[i], static_cast<int>(i));
        connect(card, &AttachmentObj::signalUpdate, this, qOverload<>(&QWidget::update));
        m_cards.push_back(card);
    }
}

void DownAttachmentWnd::updateHeight()
{
    setFixedHeight(attachmentStripHeight(static_cast<int>(m_files.size()), attachmentsPerRow(width())));
    updateGeometry();
    update();
}

void DownAttachmentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf2, 0xf2, 0xf2));
    for (AttachmentObj* card : m_cards)
        card->paintCard(painter, attachmentsPerRow(width()));
}
