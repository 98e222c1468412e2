/*
 * Joins the search box, the result model and the row painter. A search lists one page per category
 * and makes the first result current; reaching the end of a cut list asks the model for another
 * page. Arrow keys and mouse movement move the same current row, which the delegate holds, apart
 * from the tree's own current index.
 */
#include "client/contacts/PYSearchView.h"

#include "client/contacts/PYSearchListDelegate.h"
#include "client/contacts/PYSearchModel.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

const int kRowHeight = 36;
const int kMinPageRows = 20;

} // namespace

PYSearchView::PYSearchView(QWidget* parent) : QTreeView(parent), m_model(new PYSearchModel(this))
{
    // Without tracking, move events would come only while a button is held, and the highlight
    // could not follow the mouse.
    viewport()->setMouseTracking(true);
    setModel(m_model);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIndentation(0);
    m_delegate = new PYSearchListDelegate(this);
    setItemDelegate(m_delegate);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PYSearchView::showMoreAtEnd);
}

PYSearchView::~PYSearchView() = default;

QModelIndex PYSearchView::firstResult() const
{
    return m_model->index(0, 0, m_model->index(0, 0));
}

bool PYSearchView::isHeader(const QModelIndex& index) const
{
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    return node && (node->flags & 1);
}

void PYSearchView::search(const QString& keyword)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        return;
    m_keyword = trimmed;
    // Must precede the search, which reads the limit while collecting. It also ends the unlimited
    // mode that slotSearchShowMore leaves behind.
    m_model->setLimit(pageRows());
    m_model->search(m_keyword, kSearchAll);
    expandAll();
    m_delegate->setCurrent(firstResult());
}

int PYSearchView::pageRows() const
{
    // A height of 900 gives 900 / 36 + 1 = 26 rows; 360 gives 11, raised to the minimum of 20.
    return std::max(kMinPageRows, height() / kRowHeight + 1);
}

void PYSearchView::showMoreAtEnd(int scrolled)
{
    if (m_growing || m_keyword.isEmpty() || m_model->limit() == -1 ||
        scrolled < verticalScrollBar()->maximum() || !m_model->cut())
        return;
    // Inserting rows and setting the scroll position can change the bar's value, which would call
    // this slot again in the middle of its work.
    m_growing = true;
    const QModelIndex current = m_delegate->current();
    // Remembered as row numbers, since the index itself may not survive the replacement of its
    // row.
    const int currentRow = current.row();
    const int currentParent = current.parent().row();
    m_model->showMore(pageRows());
    expandAll();
    // The rows listed before keep their places.
    m_delegate->setCurrent(current.isValid() ? m_model->index(currentRow, 0, m_model->index(currentParent, 0))
                                             : QModelIndex());
    verticalScrollBar()->setValue(scrolled);
    m_growing = false;
}

void PYSearchView::clearSearch()
{
    m_keyword.clear();
    m_model->clear();
}

void PYSearchView::setCheckable(bool checkable)
{
    m_delegate->checkable = checkable;
}

void PYSearchView::setSelfChecked(bool selfChecked)
{
    m_delegate->selfChecked = selfChecked;
}

bool PYSearchView::navigate(int key)
{
    const QModelIndex current = m_delegate->current();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!current.isValid())
            return false;
        emit keyEnter(current);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QModelIndex next = current;
        // Headers are stepped over. When the walk runs off either end, or no row was current, it
        // lands on the first result: Down on the last row wraps round, Up on the first result
        // stays there.
        do
            next = key == Qt::Key_Up ? indexAbove(next) : indexBelow(next);
        while (next.isValid() && isHeader(next));
        if (!next.isValid())
            next = firstResult();
        m_delegate->setCurrent(next);
        scrollTo(next);
        return true;
    }
    default:
        return false;
    }
}

void PYSearchView::slotShowCard() {}

void PYSearchView::slotContextMenu(const QPoint&) {}

void PYSearchView::slotSearchShowMore()
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(QCursor::pos()));
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    if (!node)
        return;
    m_model->setLimit(-1);
    // On a header, clearing the low bit leaves the category's mask. The new search replaces the
    // other categories, and with no limit, scrolling adds no further pages.
    m_model->search(m_keyword, node->flags & ~1);
    expandAll();
}

void PYSearchView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit viewFocused();
}

void PYSearchView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks with other buttons are dropped, so they do not reach the tree's handling.
    if (event->button() == Qt::LeftButton)
        QTreeView::mouseDoubleClickEvent(event);
}

void PYSearchView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    // Over empty space the index is invalid, so no row stays current and Return is reported as
    // unused.
    m_delegate->setCurrent(indexAt(event->pos()));
}

void PYSearchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}
