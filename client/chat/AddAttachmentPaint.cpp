// Layout, painting and hit tests of the attachment upload strip.
#include "client/chat/AddAttachmentWnd.h"

#include "client/chat/AttachmentGrid.h"
#include "client/chat/AttachmentName.h"
#include "client/chat/AttachmentProgress.h"
#include "client/framework/FileTypePixmap.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/TextFormat.h"

#include <QPainter>

namespace {

const QColor kStripColour(0xf2, 0xf2, 0xf2);

} // namespace

// Recomputes a card's rectangles from the strip's current width. Painting and hit tests call this
// before they read either rectangle, so a resize or a removal needs no separate layout pass.
void AddAttachmentWnd::layoutItem(int index)
{
    AttachmentItem& item = m_items[index];
    item.rect = attachmentCardRect(index, attachmentsPerRow(width()));
    const QPixmap& close = getStatusPixmap(43);
    // Converts picture pixels to logical ones: a picture 32 pixels wide at ratio 2 takes up 16.
    const QSize size = close.size() / close.devicePixelRatio();
    // Stays 5 pixels inside the card's right and top edges: a right() of 199 and a width of 16
    // give a left of 178.
    item.closeRect = QRect(QPoint(item.rect.right() - 5 - size.width(), item.rect.top() + 5), size);
}

void AddAttachmentWnd::updateHeight()
{
    // The height follows from the number of cards, so this has to run after m_items gains or loses
    // one.
    setFixedHeight(attachmentStripHeight(m_items.size(), attachmentsPerRow(width())));
    updateGeometry();
    update();
}

void AddAttachmentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kStripColour);
    for (int i = 0; i < m_items.size(); ++i) {
        layoutItem(i);
        const AttachmentItem& item = m_items.at(i);
        if (item.selected) {
            painter.fillRect(item.rect, Qt::white);
            painter.drawPixmap(item.closeRect.topLeft(), getStatusPixmap(43));
        }
        if (i == m_hoverIndex) {
            if (!item.selected)
                painter.fillRect(item.rect, QColor(0xfd, 0xfd, 0xfd));
            painter.drawPixmap(item.closeRect.topLeft(), getStatusPixmap(43));
            // Picture 44 covers 43 while the pointer is on the close button itself.
            if (m_hoverPart == 1)
                painter.drawPixmap(item.closeRect.topLeft(), getStatusPixmap(44));
        }
        // Comes after the fills, which would otherwise cover the icon and the text.
        drawFileItem(painter, item);
    }
    const QRect band = rubberRect();
    if (m_selecting && m_pressed && band.isValid()) {
        const QPen previous = painter.pen();
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(band);
        painter.setPen(previous);
    }
}

void AddAttachmentWnd::drawFileItem(QPainter& painter, const AttachmentItem& item)
{
    const int x = item.rect.left();
    const int y = item.rect.top();
    const QPixmap icon = fileTypePixmap(item.fileInfo.fileName(), false);
    painter.drawPixmap(QRect(x + 10, y + 10, 33, 35), icon);
    // The text starts behind the left margin of 10, the icon's 33 and a gap of 10, at x + 53.
    const int tx = x + 10 + 33 + 10;
    painter.setPen(kAttachmentNameColour);
    drawAttachmentName(painter, tx, y + 20, item.fileInfo.fileName(), 97);
    const int line = item.rect.bottom() - 12;
    const QString text = cardStatusText(item);
    // An empty text means the card has neither finished nor failed, so its bottom line shows the
    // progress instead.
    if (text.isEmpty()) {
        drawAttachmentProgress(painter, tx, line, item.percent);
        return;
    }
    painter.setPen(item.state == 1 ? kAttachmentSizeColour : kAttachmentFailedColour);
    painter.drawText(tx, line, text);
}

QString AddAttachmentWnd::cardStatusText(const AttachmentItem& item)
{
    if (item.state == 1) {
        char size[32];
        formatByteSize(static_cast<uint64_t>(item.fileInfo.size()), size, sizeof size);
        return QString::fromUtf8(size);
    }
    if (item.state == 12 || item.state == 13)
        return tr("添加失败");
    return QString();
}

// Returns the first card that contains the point, or -1, and leaves the part that was hit in
// m_hoverPart: 0 for none, 1 for the close button, 2 for the rest of the card. With select set, a
// card is selected exactly when it contains the point, so a miss clears the whole selection.
int AddAttachmentWnd::hitTest(const QPoint& point, bool select)
{
    int found = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        layoutItem(i);
        const bool inside = m_items.at(i).rect.contains(point);
        if (select)
            m_items[i].selected = inside;
        if (inside && found < 0)
            found = i;
    }
    if (found < 0) {
        m_hoverPart = 0;
        return -1;
    }
    m_hoverPart = m_items.at(found).closeRect.contains(point) ? 1 : 2;
    return found;
}

QRect AddAttachmentWnd::rubberRect() const
{
    return attachmentBand(m_pressPos, m_dragPos);
}

// Replaces the earlier selection: a card that the band no longer touches is deselected while the
// drag goes on, and a partial overlap is enough to select one.
void AddAttachmentWnd::selectInRect(const QRect& band)
{
    for (int i = 0; i < m_items.size(); ++i) {
        layoutItem(i);
        m_items[i].selected = m_items.at(i).rect.intersects(band);
    }
}
