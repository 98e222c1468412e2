/*
 * Turns mouse steps into Qt events sent straight to a view's viewport, so they are delivered
 * before the call returns. m_held carries the pressed buttons from one step to the next, which
 * makes a move between press and release look like a drag. Target points come from rectangles that
 * the last paint left behind, so the view must be painted before onMessage or onButton is asked.
 */
#include "testing/chat/ViewMouse.h"

#include "client/chat/TxBlockData.h"
#include "client/chat/TxButton.h"
#include "client/chat/TxObjectData.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace ovtest {

ViewMouse::ViewMouse(QAbstractScrollArea& view) : m_view(view) {}

QPoint ViewMouse::onMessage(const TxBlockData& data) const
{
    return data.rect.center();
}

QPoint ViewMouse::onButton(const TxButton& button, bool inDocument) const
{
    // A button centred at y 530 in a view scrolled by 490 is hit at viewport y 40.
    const int scrolled = inDocument ? m_view.verticalScrollBar()->value() : 0;
    return button.rect.center() - QPoint(0, scrolled);
}

void ViewMouse::send(int type, const QPoint& pos, Qt::MouseButton button)
{
    QWidget* viewport = m_view.viewport();
    QMouseEvent event(static_cast<QEvent::Type>(type), pos, viewport->mapToGlobal(pos), button, m_held,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void ViewMouse::press(const QPoint& pos, Qt::MouseButton button)
{
    // Qt's buttons() includes the button on its press and leaves it out on its release, so m_held
    // changes before the event is sent.
    m_held |= button;
    send(QEvent::MouseButtonPress, pos, button);
}

void ViewMouse::move(const QPoint& pos)
{
    send(QEvent::MouseMove, pos, Qt::NoButton);
}

void ViewMouse::release(const QPoint& pos, Qt::MouseButton button)
{
    m_held &= ~button;
    send(QEvent::MouseButtonRelease, pos, button);
}

void ViewMouse::click(const QPoint& pos)
{
    press(pos);
    release(pos);
}

void ViewMouse::doubleClick(const QPoint& pos)
{
    click(pos);
    // The double click event takes the place of a second press, so the button is marked as held
    // here by hand.
    m_held |= Qt::LeftButton;
    send(QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    release(pos);
}

void ViewMouse::leave()
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(m_view.viewport(), &event);
}

void ViewMouse::contextMenu(const QPoint& pos)
{
    QWidget* viewport = m_view.viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
}

bool clickObjectButton(QTextEdit& view, const TxObjectData& object)
{
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        // Leaves 10 pixels above the paragraph: a top of 500 scrolls to 490, as far as the scroll
        // bar's range allows.
        if (b.userData() == &object)
            view.verticalScrollBar()->setValue(
                static_cast<int>(view.document()->documentLayout()->blockBoundingRect(b).top()) - 10);
    }
    // Has to follow the scroll and precede onButton, which reads the rectangles this paint sets.
    view.grab();
    if (object.buttons.empty())
        return false;
    ViewMouse mouse(view);
    const QPoint at = mouse.onButton(*object.buttons.front());
    mouse.move(at);
    mouse.click(at);
    return true;
}

} // namespace ovtest
