/*
 * Turns raw viewport events into track events: the handlers find the paragraph and button through
 * hitTest, and raise() emits the signal. m_pressedBlock and m_pressed carry a press over to the
 * release or double click that ends it, while m_tracked and m_hovered hold what the mouse was over
 * last. The button pointers do not own anything, so reset() has to run before the buttons they
 * name are destroyed.
 */
#include "client/chat/TxTracker.h"

#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextEdit>

TxTracker::TxTracker(QObject* chatView) : QObject(chatView) {}

TxTracker::~TxTracker() = default;

QTextEdit* TxTracker::view() const
{
    return qobject_cast<QTextEdit*>(parent());
}

bool TxTracker::raise(int event)
{
    bool handled = false;
    // Receivers answer through the reference while the signal is being emitted, so they need a
    // direct connection; without a receiver the result stays false.
    emit trackEvent(event, handled);
    return handled;
}

void TxTracker::repaint()
{
    if (QTextEdit* edit = view())
        edit->viewport()->update();
}

void TxTracker::setViewportCursor(Qt::CursorShape shape)
{
    if (QTextEdit* edit = view())
        edit->viewport()->setCursor(shape);
}

bool TxTracker::hitTest(const QPoint& pos, QTextBlock* paragraph, TxButton** button)
{
    *button = nullptr;
    QTextEdit* edit = view();
    if (!edit) {
        *paragraph = QTextBlock();
        return true;
    }
    m_cursor = edit->cursorForPosition(pos);
    *paragraph = m_cursor.block();
    // The block's hitTest gets document coordinates: with the scroll bar at 300, a viewport y of
    // 40 is tested as 340. The avatar and read buttons get the viewport point as it is.
    const int scrolled = edit->verticalScrollBar()->value();
    while (paragraph->isValid()) {
        auto* data = static_cast<TxBlockData*>(paragraph->userData());
        if (!data)
            break;
        bool again = false;
        if (data->kind == TxPlainBlock) {
            // A name line counts as part of the message below it.
            *paragraph = paragraph->next();
            auto* below = paragraph->isValid() ? static_cast<TxBlockData*>(paragraph->userData()) : nullptr;
            // A second round then tries the message's own buttons, unless the name line already
            // has an avatar or read button at the point.
            again = below && isMsgBlockKind(below->kind);
        }
        TxButton* hit = nullptr;
        if (data->hitAvatarButton(pos.x(), pos.y(), hit) || data->hitReadButton(pos, hit)) {
            *button = hit;
            break;
        }
        *button = data->hitTest(pos.x(), pos.y() + scrolled);
        if (!again)
            break;
    }
    return true;
}

void TxTracker::reset()
{
    m_hovered = nullptr;
    m_pressed = nullptr;
    setViewportCursor(Qt::ArrowCursor);
}

int TxTracker::hoverButtonId() const
{
    return m_hovered ? m_hovered->id : 0;
}

bool TxTracker::trackViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            onPress(mouse->pos());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        onRelease(mouse->pos(), mouse->button() == Qt::LeftButton);
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        onDoubleClick(mouse->pos(), mouse->button() == Qt::LeftButton);
        return false;
    }
    case QEvent::MouseMove:
        onMove(static_cast<QMouseEvent*>(event)->pos());
        return false;
    case QEvent::Leave:
        onLeave();
        return false;
    case QEvent::ContextMenu:
        // Stored straight into the members, so that a ContextMenu receiver finds them through
        // trackedBlock() and hoverButtonId().
        hitTest(static_cast<QContextMenuEvent*>(event)->pos(), &m_tracked, &m_hovered);
        return raise(ContextMenu);
    default:
        return false;
    }
}

void TxTracker::onPress(const QPoint& pos)
{
    hitTest(pos, &m_pressedBlock, &m_pressed);
    if (m_pressed) {
        m_pressed->flags |= TxButton::Pressed;
        repaint();
    }
}

bool TxTracker::endsInPressedBlock(const QPoint& pos, TxButton** button)
{
    QTextBlock paragraph;
    hitTest(pos, &paragraph, button);
    if (paragraph != m_pressedBlock)
        return false;
    m_tracked = paragraph;
    return true;
}

void TxTracker::onRelease(const QPoint& pos, bool left)
{
    TxButton* button = nullptr;
    if (left && endsInPressedBlock(pos, &button)) {
        // A double click arrives as press, release, double click, release. The last release raises
        // Click again, since m_pressedBlock is still set, but no ButtonClick, since m_pressed is
        // null by then.
        raise(Click);
        if (button && button == m_pressed) {
            m_hovered = button;
            button->flags &= ~TxButton::Pressed;
            repaint();
            raise(ButtonClick);
        }
    }
    m_pressed = nullptr;
}

void TxTracker::onDoubleClick(const QPoint& pos, bool left)
{
    TxButton* button = nullptr;
    if (left && endsInPressedBlock(pos, &button))
        raise(DoubleClick);
    m_pressed = nullptr;
}

void TxTracker::onMove(const QPoint& pos)
{
    raise(Move);
    // On the first move after the mouse came back, dropping the old state makes even the same
    // paragraph raise EnterBlock again, without a LeaveBlock.
    if (m_left) {
        m_tracked = QTextBlock();
        m_hovered = nullptr;
        m_left = false;
    }
    QTextBlock paragraph;
    TxButton* button = nullptr;
    hitTest(pos, &paragraph, &button);
    // LeaveBlock goes out before m_tracked changes, so trackedBlock() still names the paragraph
    // being left.
    if (paragraph != m_tracked) {
        if (m_tracked.isValid())
            raise(LeaveBlock);
        if (paragraph.isValid())
            raise(EnterBlock);
        m_tracked = paragraph;
    }
    if (button != m_hovered) {
        if (m_hovered) {
            m_hovered->flags = 0;
            setViewportCursor(Qt::ArrowCursor);
        }
        if (button) {
            button->flags |= TxButton::Hovered;
            setViewportCursor(Qt::PointingHandCursor);
        }
        repaint();
        // Set before HoverChanged is raised, so that hoverButtonId() gives the new button's id, or
        // 0 for none.
        m_hovered = button;
        raise(HoverChanged);
    }
}

void TxTracker::onLeave()
{
    m_left = true;
    if (m_hovered) {
        m_hovered->flags = 0;
        repaint();
        setViewportCursor(Qt::ArrowCursor);
    }
}
