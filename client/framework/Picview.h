#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <QPointer>

#include <cstdint>
#include <string>

class IMBusinessMngr;
class PicviewWnd;
class QString;
class QWidget;

// The picture viewer of chat images: one per process, handed the messaging
// manager at start-up to find the pictures of a room's messages. A picture
// is shown with the room and place of its message, so that the viewer can
// step to the room's pictures before and after it.
class Picview {
public:
    static Picview* picview();

    void setIMMngr(IMBusinessMngr* mngr) { m_imMngr = mngr; }
    IMBusinessMngr* imMngr() const { return m_imMngr; }

    // The room and message time (ms) of the next picture shown; time 0 for
    // a picture of no stored message. With the stored message's id, the
    // viewer steps from the message's own place (time, then the order
    // stored), so that pictures of one millisecond are each reached.
    void setImageMsgInfo(const std::string& roomId, int64_t timeMs, const std::string& msgId = std::string());
    // The next picture is a mass message's: the viewer steps through the
    // pictures of all mass messages.
    void setMassChatImageMsgInfo(int64_t timeMs, const std::string& msgId = std::string());
    // Shows the picture file in the viewer window, made on first use and
    // raised; a new window opens over the middle of parent's window, wholly
    // inside the screen.
    void showPicture(const QString& path, QWidget* parent);
    // The viewer window, null before the first picture or after it closed.
    PicviewWnd* window() const;

private:
    Picview() = default;

    IMBusinessMngr* m_imMngr = nullptr;
    std::string m_roomId;
    Orvan::MsgPlace m_place;
    QPointer<PicviewWnd> m_wnd;
};
