#pragma once

class IMBusinessMngr;

// The picture viewer of chat images: one per process, handed the messaging
// manager at start-up to find the pictures of a room's messages.
class Picview {
public:
    static Picview* picview();

    void setIMMngr(IMBusinessMngr* mngr) { m_imMngr = mngr; }
    IMBusinessMngr* imMngr() const { return m_imMngr; }

private:
    Picview() = default;

    IMBusinessMngr* m_imMngr = nullptr;
};
