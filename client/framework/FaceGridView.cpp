/*
 * Draws a page of emoticons into a pixmap and later paints that pixmap with the hovered cell on
 * top. setFaces stores the borrowed array and fixes the grid from the view's size at that moment.
 * Mouse moves turn a position into an index and a rectangle through cellAt, and painting and
 * clicking then rely on that remembered state. The array must stay alive as long as the view is
 * used, since hovering and clicking read it again.
 */
#include "client/framework/FaceGridView.h"

#include "client/framework/WidgetHelpers.h"
#include "richcore/rich/RichCore.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kGridLine(211, 228, 240);
const QColor kHoverLine(76, 160, 217);

// The picture's size in the view's pixels.
QSize logicalSize(const QPixmap& pixmap)
{
    return pixmap.size() / pixmap.devicePixelRatio();
}

} // namespace

FaceGridView::FaceGridView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
}

FaceGridView::~FaceGridView() = default;

void FaceGridView::setFaces(const EMOSTRUCT* faces, int count, const QSize& cell)
{
    // drawGrid divides by the cell's size, so an empty cell must not get through.
    if (!m_grid.isNull() || cell.isEmpty())
        return;
    m_faces = faces;
    m_count = faces ? std::max(count, 0) : 0;
    m_cell = cell;
    drawGrid();
}

QPixmap FaceGridView::faceImage(int index) const
{
    const std::string path = RichCore::EChPathFromId(m_faces[index].id);
    return loadPicture(QString::fromStdString(path), devicePixelRatioF());
}

void FaceGridView::drawGrid()
{
    // Only whole cells count: a view 100 wide with cells 30 wide gets 3 columns, 90 pixels,
    // starting at x = 5.
    m_rows = height() / m_cell.height();
    m_cols = width() / m_cell.width();
    const QSize gridSize(m_cols * m_cell.width(), m_rows * m_cell.height());
    m_gridRect = QRect(QPoint(width() / 2 - gridSize.width() / 2, 0), gridSize);

    const qreal ratio = devicePixelRatioF();
    m_grid = QPixmap(size() * ratio);
    m_grid.setDevicePixelRatio(ratio);
    m_grid.fill(Qt::white);
    QPainter painter(&m_grid);
    painter.setPen(kGridLine);
    painter.drawRect(m_gridRect);
    for (int x = m_gridRect.left(); x < m_gridRect.right(); x += m_cell.width())
        painter.drawLine(x, m_gridRect.top(), x, m_gridRect.bottom());
    for (int y = m_gridRect.top(); y < m_gridRect.bottom(); y += m_cell.height())
        painter.drawLine(m_gridRect.left(), y, m_gridRect.right(), y);

    QPoint cell = m_gridRect.topLeft();
    for (int i = 0; i < m_count; ++i) {
        // right() is left + width - 1, hence the + 1: in a grid from 5 to 95 with cells 30 wide, a
        // cell at 65 still fits and one at 95 wraps.
        if (cell.x() + m_cell.width() > m_gridRect.right() + 1)
            cell = QPoint(m_gridRect.left(), cell.y() + m_cell.height());
        const QPixmap image = faceImage(i);
        const QSize offset = (m_cell - logicalSize(image)) / 2;
        painter.drawPixmap(cell + QPoint(offset.width(), offset.height()), image);
        cell.rx() += m_cell.width();
    }
}

int FaceGridView::cellAt(const QPoint& pos)
{
    // The count is never a valid index; mouseMoveEvent turns it into -1.
    if (!m_gridRect.contains(pos) || m_cell.isEmpty())
        return m_count;
    // A point on a grid line belongs to the cell left of it (above it).
    const int column = std::max(pos.x() - m_gridRect.left() - 1, 0) / m_cell.width();
    const int row = std::max(pos.y() - m_gridRect.top() - 1, 0) / m_cell.height();
    m_hoverRect =
        QRect(m_gridRect.topLeft() + QPoint(column * m_cell.width(), row * m_cell.height()), m_cell);
    // Row by row, the order in which drawGrid placed the pictures.
    return row * m_cols + column;
}

void FaceGridView::mouseMoveEvent(QMouseEvent* event)
{
    // Cells without an emoticon count as none, so moving over them repaints nothing.
    int index = cellAt(event->pos());
    if (index >= m_count)
        index = -1;
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        if (index >= 0)
            m_hoverPixmap = faceImage(index);
        update();
    }
    event->accept();
}

void FaceGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // The cell last moved over counts, not the release position.
    if (m_hoverIndex >= 0)
        emit clicked(m_faces[m_hoverIndex].id);
    event->accept();
}

void FaceGridView::leaveEvent(QEvent*)
{
    m_hoverIndex = -1;
    update();
}

void FaceGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_grid);
    if (m_hoverIndex < 0)
        return;
    painter.setPen(kHoverLine);
    // The white fill covers the grid's own copy of the picture, which is then drawn again one
    // pixel right and one up from the centre.
    painter.setBrush(Qt::white);
    painter.drawRect(m_hoverRect);
    const QSize image = logicalSize(m_hoverPixmap);
    painter.drawPixmap(m_hoverRect.left() + (m_cell.width() - image.width()) / 2 + 1,
                       m_hoverRect.top() + (m_cell.height() - image.height()) / 2 - 1, m_hoverPixmap);
}
