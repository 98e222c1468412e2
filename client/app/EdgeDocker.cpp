#include "client/app/EdgeDocker.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

const int kSlideMs = 150;

} // namespace

EdgeDocker::EdgeDocker(QWidget* window) : QObject(window), m_window(window)
{
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        m_screens.storedWidth = primary->virtualGeometry().width();
    trackScreens();
}

EdgeDocker::~EdgeDocker() = default;

void EdgeDocker::trackScreens()
{
    m_screens.count = QGuiApplication::screens().size();
    const auto recount = [this] { slotScreenCountChanged(QGuiApplication::screens().size()); };
    connect(qApp, &QGuiApplication::screenAdded, this, recount);
    connect(qApp, &QGuiApplication::screenRemoved, this, recount);
}

void EdgeDocker::slotScreenCountChanged(int newCount)
{
    m_screens.count = newCount;
}

EdgeDock::Screens& EdgeDocker::measure()
{
    const QScreen* screen = m_window->screen();
    m_screens.windowScreen = screen ? screen->geometry() : QRect();
    const QList<QScreen*> screens = QGuiApplication::screens();
    m_screens.screen1X = screens.size() > 1 ? screens.at(1)->geometry().x() : 0;
    return m_screens;
}

void EdgeDocker::leave()
{
    // A pop-up menu (the window's own) takes the pointer without it leaving;
    // the leave is looked at again when the menu hides.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->installEventFilter(this);
        return;
    }
    updateDockEdge();
    if (docked())
        hideToEdge();
}

bool EdgeDocker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        // After the hide is done, so the menu no longer counts as open.
        QTimer::singleShot(0, this, [this] {
            if (!m_window->frameGeometry().contains(QCursor::pos()))
                leave();
        });
    }
    return false;
}

void EdgeDocker::enter()
{
    if (docked())
        showFromEdge();
}

void EdgeDocker::shown()
{
    if (m_hiddenAtEdge)
        showFromEdge();
}

void EdgeDocker::updateDockEdge()
{
    m_edge = EdgeDock::edgeFor(m_window->frameGeometry(), measure());
}

void EdgeDocker::hideToEdge()
{
    slideTo(EdgeDock::hiddenPos(m_edge, m_window->frameGeometry(), measure()));
    m_hiddenAtEdge = true;
}

void EdgeDocker::showFromEdge()
{
    slideTo(EdgeDock::shownPos(m_edge, m_window->frameGeometry(), measure()));
    m_hiddenAtEdge = false;
}

// From the current rectangle to one of the same size whose frame's top left
// is at topLeft; a slide still running stops where it is.
void EdgeDocker::slideTo(const QPoint& topLeft)
{
    if (m_slide)
        m_slide->stop();
    const QRect from = m_window->geometry();
    const QPoint frameOffset = from.topLeft() - m_window->frameGeometry().topLeft();
    auto* slide = new QPropertyAnimation(m_window, QByteArrayLiteral("geometry"), this);
    slide->setDuration(kSlideMs);
    slide->setStartValue(from);
    slide->setEndValue(QRect(topLeft + frameOffset, from.size()));
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}
