#pragma once

#include "client/conversation/BaseChatWnd.h"

// "我的手机": the chat with the user's own devices (room type 4), one in the
// process. It sends text, expressions, pictures, cards and files (always
// through the file server); sent messages show no read label. Deleted when
// closed; the next request builds a new one. GUI thread.
class DeviceChatWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // The window, built when none exists and create is set; else null.
    static DeviceChatWnd* instance(bool create);
    ~DeviceChatWnd() override;

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override;
    // Only the path is read: a switch to offline sends the file anew.
    bool sendFile(QString file, std::string msgid, bool isSwitchOffLine) override;

protected slots:
    void on_btnMsg_clicked();
    void slotBrowserTrackEvent(int event, bool& handled) override;
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);

private:
    DeviceChatWnd();
};
