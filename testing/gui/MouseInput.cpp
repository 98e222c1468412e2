#include "testing/gui/MouseInput.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace ovtest {

namespace {

// Sees the move to a point of the screen reach a window.
class MoveSeen : public QObject {
public:
    explicit MoveSeen(const QPoint& global) : m_global(global) { qApp->installEventFilter(this); }
    ~MoveSeen() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->globalPos() == m_global)
            seen = true;
        return false;
    }

private:
    QPoint m_global;
};

} // namespace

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
    const QPoint global = window->mapToGlobal(pos);
    // A warp to where the pointer is already (an earlier test or round left
    // it there) moves nothing: from beside it, the platform sees a move.
    if (QCursor::pos() == global) {
        QCursor::setPos(global + QPoint(1, 1));
        QCoreApplication::processEvents();
    }
    // The platform queues the move (a real X server sends it back as an
    // event): it is delivered before this returns.
    MoveSeen move(global);
    QCursor::setPos(global);
    waitFor([&move] { return move.seen; }, 2000);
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
