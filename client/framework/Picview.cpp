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

void Picview::setImageMsgInfo(const std::string& roomId, int64_t timeMs, const std::string& msgId)
{
    m_roomId = roomId;
    // Row 0: known by its time only.
    m_place = Orvan::MsgPlace{timeMs, 0};
    if (m_imMngr && !msgId.empty()) {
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
    if (parent && parent->window()->isVisible() && !m_wnd->isVisible())
        m_wnd->move(parent->window()->geometry().center() - m_wnd->rect().center());
    m_wnd->showNormal();
    m_wnd->raise();
    m_wnd->activateWindow();
}
