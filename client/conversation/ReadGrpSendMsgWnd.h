#pragma once

#include "client/conversation/BaseChatWnd.h"

#include <string>
#include <vector>

class GrpSendMsgChatBrowser;

// "群发消息": the one window of the mass messages sent, the newest 5 first
// under a "查看更多消息" link that brings 10 older ones at a time. "新建群发"
// opens the recipient picker, "继续发消息" under a message a new mass-message
// window for its recipients. Sends from the mass-message windows are appended
// and their failures marked. No input. Closing deletes it. GUI thread.
class ReadGrpSendMsgWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // With create, made (hidden, its first page loaded) on the first call.
    static ReadGrpSendMsgWnd* instance(bool create);
    ~ReadGrpSendMsgWnd() override;

    // A mass message just sent, at the bottom.
    void appendMsg(Orvan::RoomMsg msg);
    GrpSendMsgChatBrowser* massView() const { return m_view; }

public slots:
    void slotBtnGrpSendClicked();
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);
    // A picture of the view, among the pictures of all mass messages.
    void slotViewMassImage(const QString& file);

protected slots:
    void slotBrowserTrackEvent(int event, bool& handled) override;
    // The next older page (also on the core's offline counts, of any room).
    void slotEvent_msgOfflineCount(std::string roomId, int reqCount) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ReadGrpSendMsgWnd();
    void setupUi();
    void loadFirstPage(int pageSize);
    // Newest first; written above the messages shown, oldest on top.
    void insertOlderMsgs(const std::vector<Orvan::RoomMsg>& page);
    bool hasLink() const;

    GrpSendMsgChatBrowser* m_view = nullptr;
    // The place of the oldest message shown: the next page starts below it.
    Orvan::MsgPlace m_oldest;
    bool m_shownOnce = false;
    int m_total = 0;
    int m_loaded = 0;
};
