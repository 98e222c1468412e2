// Layout, painting and hit tests of a reply's attachment strip.
#include "client/litework/reader/LwAttachmentWnd.h"

#include "client/chat/AttachmentGrid.h"
#include "client/chat/AttachmentName.h"
#include "client/chat/AttachmentProgress.h"
#include "client/framework/FileTypePixmap.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/TextFormat.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/reader/LwAttachGrid.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor kStripColour("#f2f2f2");
const QColor kSelectedColour(165, 222, 237);
const QColor kHoverColour("#fdfdfd");

QSize logicalSize(const QPixmap& pixmap)
{
    // A 32-pixel pixmap with a ratio of 2 takes up 16 logical pixels, the unit of the cell
    // rectangles.
    return pixmap.size() / pixmap.devicePixelRatio();
}

// The upload mark of a picture: uploading, uploaded or failed.
const QPixmap& pictureMark(int uploadState)
{
    return getStatusPixmap(uploadState == 2 ? 3 : uploadState == 1 ? 5 : 66);
}

} // namespace

// To be called after the items or their counts change. File cells are counted from the list
// itself, because the number of rows depends on the items present; the two counters only tell the
// height function which kinds there are.
void LwAttachmentWnd::relayout()
{
    const int columns = lwAttachColumns(width(), m_itemWidth);
    const int files = static_cast<int>(std::count_if(
        m_items.begin(), m_items.end(), [](const LwAttachItem& item) { return !item.isPicture; }));
    setFixedHeight(lwAttachStripHeight(m_mode, m_pictureCount, m_fileCount, files, columns));
    updateGeometry();
    update();
}

// Runs before each paint, hit test and band selection, so the rectangles fit the present width and
// items. Pictures and files are numbered apart, so they may be mixed in the list: the third
// picture is k = 2, at x 163, whatever lies between.
void LwAttachmentWnd::layoutItems()
{
    const int columns = lwAttachColumns(width(), m_itemWidth);
    const QSize close = logicalSize(getStatusPixmap(43));
    int pictures = 0;
    int files = 0;
    for (LwAttachItem& item : m_items) {
        item.rect = item.isPicture ? lwPictureCell(pictures++)
                                   : lwFileCell(files++, columns, m_itemWidth, m_pictureCount > 0);
        // right() is the last pixel inside, 78 for the first picture; a close mark 16 wide then
        // starts at x 57, y 10.
        item.closeRect = QRect(QPoint(item.rect.right() - 5 - close.width(), item.rect.top() + 5), close);
    }
}

void LwAttachmentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), kStripColour);
    layoutItems();
    for (int i = 0; i < m_items.size(); ++i) {
        const LwAttachItem& item = m_items.at(i);
        if (item.selected) {
            painter.fillRect(item.rect, kSelectedColour);
            painter.drawPixmap(item.closeRect, getStatusPixmap(43));
        }
        // A hovered item that is selected keeps the selection colour. m_hitPart comes from the
        // last hitTest(): 1 means the pointer is on the close mark, and the second pixmap is drawn
        // over the first.
        if (i == m_hoverIndex) {
            if (!item.selected)
                painter.fillRect(item.rect, kHoverColour);
            painter.drawPixmap(item.closeRect, getStatusPixmap(43));
            if (m_hitPart == 1)
                painter.drawPixmap(item.closeRect, getStatusPixmap(44));
        }
        if (item.isPicture) {
            // The offset of 10 centres a full 54 x 54 thumbnail in the 74-pixel cell. The upload
            // mark comes after it, since it overlaps the thumbnail's corner.
            if (!item.thumbnail.isNull())
                painter.drawImage(item.rect.topLeft() + QPoint(10, 10), item.thumbnail);
            painter.drawPixmap(QRect(item.rect.topLeft() + QPoint(7, 7), QSize(16, 16)),
                               pictureMark(item.uploadState));
        } else {
            drawFileCell(painter, item);
        }
    }
    const QRect dragged = band();
    if (m_dragging && m_pressed && !dragged.isNull()) {
        const QPen previous = painter.pen();
        painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        painter.drawRect(dragged);
        painter.setPen(previous);
    }
}

// Sizes follow the cell. For 200 x 40 the icon is 33 x 32, the text starts 36 from the left, the
// name gets 200 - 33 - 22 = 145 pixels and the second line sits at 36 from the top.
void LwAttachmentWnd::drawFileCell(QPainter& painter, const LwAttachItem& item) const
{
    const QRect& cell = item.rect;
    const QSize icon(cell.width() / 6, cell.height() * 4 / 5);
    painter.drawPixmap(QRect(QPoint(cell.x(), cell.y() + 5), icon),
                       fileTypePixmap(item.file.fileName(), false));

    painter.setFont(makeFont(QStringLiteral("微软雅黑"), 8));
    const int x = cell.x() + icon.width() + 3;
    painter.setPen(Qt::black);
    drawAttachmentName(painter, x, cell.y() + 15, item.file.fileName(),
                       cell.width() - icon.width() - cell.width() / 9);

    const int y2 = cell.top() + cell.height() * 9 / 10;
    // Mode 1 shows the size whatever the state. In mode 0 a finished file shows its size and a
    // failed one the red text; the other states, 0, 10 and 11, show progress.
    if (item.state == 1 || m_mode == 1) {
        char size[32];
        formatByteSize(static_cast<uint64_t>(item.file.size()), size, sizeof size);
        painter.setPen(Qt::darkGray);
        painter.drawText(x + 10, y2, QString::fromUtf8(size));
    } else if (item.state == 12 || item.state == 13) {
        painter.setPen(Qt::red);
        painter.drawText(x + 10, y2, tr("添加失败"));
    } else {
        drawAttachmentProgress(painter, x, y2, item.percent);
    }
}

// Returns the item's index or -1, and leaves in m_hitPart which part was hit: 0 nothing, 1 the
// close mark, 2 the rest of the cell. Read m_hitPart only together with the index from the same
// call.
int LwAttachmentWnd::hitTest(const QPoint& point, bool selecting)
{
    m_hitPart = 0;
    layoutItems();
    for (int i = 0; i < m_items.size(); ++i) {
        LwAttachItem& item = m_items[i];
        const bool inside = item.rect.contains(point);
        if (selecting)
            item.selected = inside;
        if (inside) {
            m_hitPart = item.closeRect.contains(point) ? 1 : 2;
            return i;
        }
    }
    return -1;
}

QRect LwAttachmentWnd::band() const
{
    return attachmentBand(m_pressPos, m_currentPos);
}
