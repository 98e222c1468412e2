/*
 * Keeps one picture window for the program and remembers which message the next picture belongs
 * to. setImageMsgInfo or its mass-chat form comes first, since showPicture hands the stored room
 * and place to the window; they stay in force until set again.
 */
#include "client/framework/Picview.h"

#include "client/framework/PicviewWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace {

// The frame's place: over the middle of the parent's window (or of the
// screen under the pointer), wholly inside that screen's free area.
QRect viewerPlace(const QSize& size, const QWidget* parent)
{
    const bool overParent = parent && parent->window()->isVisible();
    const QPoint middle = overParent ? parent->window()->frameGeometry().center() : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(middle);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(QPoint(), size);
    // A frame larger than the free area is cut to it; otherwise the lower bounds below would
    // exceed the upper ones.
    QRect place(QPoint(), size.boundedTo(free.size()));
    place.moveCenter(overParent ? middle : free.center());
    // QRect's right() is left + width - 1, hence the + 1: with a free area from 0 to 1919 and a
    // width of 800, left may be at most 1120.
    place.moveLeft(qBound(free.left(), place.left(), free.right() - place.width() + 1));
    place.moveTop(qBound(free.top(), place.top(), free.bottom() - place.height() + 1));
    return place;
}

} // namespace

Picview* Picview::picview()
{
    static Picview* viewer = new Picview();
    return viewer;
}

void Picview::setImageMsgInfo(const std::string& roomId, int64_t timeMs, const std::string& msgId)
{
    m_roomId = roomId;
    // Row 0: known by its time only.
    m_place = Orvan::MsgPlace{timeMs, 0};
    if (m_imMngr && !msgId.empty()) {
        // A stored time of 0 counts as not found, and the place made from the time alone stays.
        const Orvan::MsgPlace stored = m_imMngr->GetMsgPlace(roomId, msgId);
        if (stored.time != 0)
            m_place = stored;
    }
}

void Picview::setMassChatImageMsgInfo(int64_t timeMs, const std::string& msgId)
{
    setImageMsgInfo(IMBusinessMngr::GetMassChatJid(), timeMs, msgId);
}

PicviewWnd* Picview::window() const
{
    return m_wnd.data();
}

void Picview::showPicture(const QString& path, QWidget* parent)
{
    if (!m_wnd)
        m_wnd = new PicviewWnd(m_imMngr);
    m_wnd->showPicture(path, m_roomId, m_place);
    // Only a hidden window is placed; one already in view is not moved back over the parent.
    if (!m_wnd->isVisible()) {
        // The frame, where the platform draws one, counts as the window's.
        m_wnd->winId();
        const QSize frame = m_wnd->frameGeometry().size() - m_wnd->size();
        const QRect place = viewerPlace(m_wnd->size() + frame, parent);
        // The place includes the frame while resize() takes the inside only, so the frame is
        // subtracted; move() counts from the frame's corner.
        m_wnd->resize(place.size() - frame);
        m_wnd->move(place.topLeft());
    }
    m_wnd->showNormal();
    m_wnd->raise();
    m_wnd->activateWindow();
}
