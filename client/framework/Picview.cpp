#include "client/framework/Picview.h"

#include "client/framework/PicviewWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QString>
#include <QWidget>

Picview* Picview::picview()
{
    static Picview* viewer = new Picview();
    return viewer;
}

void Picview::setImageMsgInfo(const std::string& roomId, int64_t timeMs)
{
    m_roomId = roomId;
    m_timeMs = timeMs;
}

void Picview::setMassChatImageMsgInfo(int64_t timeMs)
{
    setImageMsgInfo(IMBusinessMngr::GetMassChatJid(), timeMs);
}

PicviewWnd* Picview::window() const
{
    return m_wnd.data();
}

void Picview::showPicture(const QString& path, QWidget* parent)
{
    if (!m_wnd)
        m_wnd = new PicviewWnd(m_imMngr);
    m_wnd->showPicture(path, m_roomId, m_timeMs);
    if (parent && parent->window()->isVisible() && !m_wnd->isVisible())
        m_wnd->move(parent->window()->geometry().center() - m_wnd->rect().center());
    m_wnd->showNormal();
    m_wnd->raise();
    m_wnd->activateWindow();
}
