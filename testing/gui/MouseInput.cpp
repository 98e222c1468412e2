#include "testing/gui/MouseInput.h"

#include <QCoreApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace ovtest {

void clickOn(QWidget* widget, Qt::MouseButton button)
{
    QWidget* window = widget->window();
    const QPoint pos = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, pos);
}

void doubleClickAt(QWidget* window, const QPoint& pos)
{
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

void hoverAt(QWidget* window, const QPoint& pos)
{
    // The platform queues the move; it is delivered before this returns.
    QCursor::setPos(window->mapToGlobal(pos));
    QCoreApplication::processEvents();
}

void pressAt(QWidget* window, const QPoint& pos)
{
    hoverAt(window, pos);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

void moveTo(QWidget* window, const QPoint& global)
{
    QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(global));
}

void releaseAt(QWidget* window, const QPoint& global)
{
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        window->mapFromGlobal(global));
}

} // namespace ovtest
