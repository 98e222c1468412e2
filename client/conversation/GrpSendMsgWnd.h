#pragma once

#include "client/conversation/BaseChatWnd.h"
#include "client/conversation/RecipientList.h"

#include <cstdint>

class GrpSendMembWnd;

// "群发消息": one message (text, expression, picture or offline file) to many
// users at once, stored in the mass-message room of the recipient set and
// sent as one stanza listing them. The strip above the view shows the
// recipients, "编辑" changes them with the picker; each send updates the
// mass-message session row and is appended to the history window. Every
// opening makes a new window; closing deletes it. GUI thread.
class GrpSendMsgWnd : public BaseChatWnd {
    Q_OBJECT
public:
    // For the members of an organisation group (groupId, empty list), or
    // for the given recipients (group id 0).
    GrpSendMsgWnd(uint32_t groupId, const RecipientList& recipients);
    ~GrpSendMsgWnd() override;

    // The picker's result: the strip and every later send use it.
    void setRecipients(const RecipientList& recipients);
    // What the sends go to: the strip's list.
    const RecipientList& recipients() const;
    GrpSendMembWnd* recipientStrip() const { return m_strip; }

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override;
    bool sendFile(QString file, std::string msgid = std::string(), bool isSwitchOffLine = false) override;
    // Also refuses an empty recipient list, before the input is emptied.
    bool canSendMsg() override;

public slots:
    void slotBtnEditClicked();
    // A picture of the view or the input, in the viewer among the pictures
    // of the mass messages to these recipients.
    void slotViewMassImage(const QString& file);
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The view's own resizes (the layout's, after a show) re-cut the strip too.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void setupUi();
    // "错误" / "群发人员名单异常。" when there is nobody to send to.
    bool refuseEmptyList();
    void fitStrip();

    GrpSendMembWnd* m_strip = nullptr;
    uint32_t m_groupId;
    RecipientList m_recipients;
};

// A new mass-message window for the recipients, shown and raised.
void openGrpSendMsgWndWith(const RecipientList& recipients);
