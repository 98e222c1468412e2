#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

#include <cstdint>
#include <string>

class DownAttachmentWnd;
class TextBrowser;

namespace Orvan {
struct BulletinMsgDetail;
}

// One published bulletin in full: its title, the sender (a button opening a
// chat with him), the time, the body rebuilt with its pictures, and the
// attached files for download. The content is built once; only the sender's
// name follows later events. Esc closes it. Opened through
// openBulletinDetail, one window per bulletin. GUI thread.
class BulletinDetailWnd : public BaseWnd {
    Q_OBJECT
public:
    // groupId 0: the opener does not know the bulletin's group.
    BulletinDetailWnd(int groupId, const std::string& msgId);
    ~BulletinDetailWnd() override;

    // "公告【" + title + "】".
    void setTitleText(const QString& title);

    uint32_t senderId() const { return m_senderId; }
    TextBrowser* view() const { return m_view; }
    // Null for a bulletin without files.
    DownAttachmentWnd* attachmentList() const { return m_attachmentList; }

public slots:
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name);
    void slotUsrNameChanged(uint uid, std::string name);
    void slotUsrInfoChanged(Orvan::UserInfo info, int errCode);
    void on_btnSenderName_clicked();
    void slotViewImage(const QString& file);
    // Always closes, modal or not.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The stored bulletin decoded; the sender taken from it on the way.
    Orvan::BulletinMsgDetail readBulletin(int64_t* timeMs, std::string* roomId);
    void setSenderName(const QString& name);
    void buildBody(const Orvan::BulletinMsgDetail& bulletin);

    int m_groupId;
    std::string m_msgId;
    uint32_t m_senderId = 0;
    DownAttachmentWnd* m_attachmentList = nullptr;
    TextBrowser* m_view = nullptr;
};

// Shows the bulletin's open detail window, or builds, registers and shows a
// new one (titled with title when groupId is 0). Always true.
bool openBulletinDetail(int groupId, const QString& title, const std::string& msgId);
