#pragma once

#include "client/conversation/BaseChatWnd.h"

// "我的客服": the chat with the customer-service assistant (room type 6), one
// in the process. It sends text, expressions and pictures only and takes no
// dropped files; sent messages show no read label. Deleted when closed; the
// next request builds a new one. GUI thread.
class AssistChatWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // The window, built when none exists and create is set; else null.
    static AssistChatWnd* instance(bool create);
    ~AssistChatWnd() override;

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override;

protected slots:
    void on_btnMsg_clicked();
    void slotBrowserTrackEvent(int event, bool& handled) override;
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);

private:
    AssistChatWnd();
};
