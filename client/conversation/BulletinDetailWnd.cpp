/*
 * Shows one bulletin in its own window and makes sure that a message id has a single window to
 * come back to. openBulletinDetail looks for an open window first and otherwise creates and
 * registers one; the destructor takes it out of the registry again. The constructor reads the
 * message from the store, which also settles who the sender is, and then fills title, sender,
 * time, body and attachments. Later changes to the sender's name or the group's name arrive
 * through queued signals and are matched against the stored ids.
 */
#include "client/conversation/BulletinDetailWnd.h"

#include "client/app/BulletinWndRegistry.h"
#include "client/app/ChatOpeners.h"
#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/DownAttachmentWnd.h"
#include "client/chat/TextBrowser.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgNodes.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/framework/OutsideHtml.h"
#include "client/framework/Picview.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperTime.h"
#include "core/client/UserMngr.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "richcore/rich/RichCore.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Subtracted from the window's width before the title is shortened: at a width of 600 the text may
// take 560 pixels.
const int kTitleInset = 40;

// Group 0 stands for no group and is answered with null without asking the model; the window's
// title then comes from openBulletinDetail.
const OrgGroupNode* knownGroup(int groupId)
{
    if (groupId == 0)
        return nullptr;
    return static_cast<const OrgGroupNode*>(OrgModel::instance(true)->findGroupNode(unsigned(groupId)));
}

} // namespace

BulletinDetailWnd::BulletinDetailWnd(int groupId, const std::string& msgId)
    : BaseWnd(nullptr), m_groupId(groupId), m_msgId(msgId)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::orgChanged, this, &BulletinDetailWnd::slotEvent_orgChanged,
            Qt::QueuedConnection);
    loadDescription(QStringLiteral(":/wnd/BulletinDetailWnd.xml"));
    if (const OrgGroupNode* group = knownGroup(groupId))
        setTitleText(group->name);

    int64_t timeMs = 0;
    // Must run before the sender is looked up, because it sets m_senderId as a side effect.
    const Orvan::BulletinMsgDetail bulletin = readBulletin(&timeMs, nullptr);
    if (IMBusinessMngr* im = managers::im())
        im->TryDownImage(bulletin);

    if (auto* title = findChild<QLineEdit*>(QStringLiteral("editBulletinTitle"))) {
        QFont font = title->font();
        font.setFamily(QStringLiteral("微软雅黑"));
        title->setFont(font);
        title->setText(QFontMetrics(font).elidedText(QString::fromStdString(bulletin.title), Qt::ElideRight,
                                                     width() - kTitleInset));
        // setText leaves the cursor at the end; moving it to 0 makes the field show the beginning
        // of the title.
        title->setCursorPosition(0);
    }
    Orvan::UserInfo sender;
    // If no details are found the name stays unset here, and slotUsrInfoChanged or
    // slotUsrNameChanged fills it in when news of this sender arrives.
    if (client->UsrMngr() && client->UsrMngr()->GetUserInfo(m_senderId, sender, true))
        setSenderName(QString::fromStdString(sender.name));
    if (auto* time = findChild<QLabel*>(QStringLiteral("labelTime")))
        time->setText(QString::fromStdString(OHelper::FormatTimeMs(timeMs, false)));

    buildBody(bulletin);
    connect(m_view, &TextBrowser::viewImage, this, &BulletinDetailWnd::slotViewImage);
    connect(client, &QtOrvanClient::userNameChanged, this, &BulletinDetailWnd::slotUsrNameChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userInfoUpdate, this, &BulletinDetailWnd::slotUsrInfoChanged,
            Qt::QueuedConnection);
}

// Removes the entry under the id it was registered with, so that openBulletinDetail does not find
// a destroyed window. Passing false avoids creating a registry just for this, and a null result is
// skipped.
BulletinDetailWnd::~BulletinDetailWnd()
{
    if (BulletinWndRegistry* registry = BulletinWndRegistry::instance(false))
        registry->remove(m_msgId);
}

// Reads the message from the store on each call and refreshes m_senderId along the way. Either
// output pointer may be null when the caller does not need that value. Without a manager the
// result is an empty bulletin.
Orvan::BulletinMsgDetail BulletinDetailWnd::readBulletin(int64_t* timeMs, std::string* roomId)
{
    Orvan::RoomMsg msg;
    IMBusinessMngr* im = managers::im();
    if (im)
        im->GetRoomMsg(m_msgId, msg);
    const User* user = User::instance(false);
    // A stored message with no sender is taken as the signed-in user's own; with no user either,
    // the id is 0.
    m_senderId = msg.from_uid != 0 ? msg.from_uid : (user ? user->uid : 0);
    if (timeMs)
        *timeMs = msg.time;
    if (roomId)
        *roomId = msg.room_id;
    return im ? im->HtmlCode2BulletinMsgDetail(msg.text) : Orvan::BulletinMsgDetail();
}

// Creates m_view, which the constructor connects right afterwards and showEvent relies on, so it
// must run exactly once, before the window is shown.
void BulletinDetailWnd::buildBody(const Orvan::BulletinMsgDetail& bulletin)
{
    m_view = new TextBrowser(this);
    m_view->setObjectName(QStringLiteral("bulletinView"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setContentsMargins(15, 5, 15, 5);
    m_view->document()->setDocumentMargin(12);
    auto* layout = findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    if (layout)
        layout->addWidget(m_view);
    std::string html;
    RichCore::HtmlFromBody(html, bulletin.html, bulletin.img_paths);
    // Inserting through a cursor adds to the prepared document instead of replacing it, so the
    // margin set above is kept.
    m_view->textCursor().insertHtml(withPictureCap(QString::fromStdString(html)));
    // The list exists only for bulletins with files, which is why resizeEvent tests it before
    // updating its height.
    if (!bulletin.files.empty()) {
        m_attachmentList = new DownAttachmentWnd(bulletin.files);
        m_attachmentList->setObjectName(QStringLiteral("attachmentList"));
        if (layout)
            layout->addWidget(m_attachmentList);
    }
}

void BulletinDetailWnd::setTitleText(const QString& title)
{
    setWindowTitle(tr("公告【") + title + tr("】"));
    update();
}

void BulletinDetailWnd::setSenderName(const QString& name)
{
    auto* button = findChild<QPushButton*>(QStringLiteral("btnSenderName"));
    if (!button)
        return;
    button->setText(name);
    button->adjustSize();
}

void BulletinDetailWnd::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name)
{
    // A renamed organisation renames the window it titles.
    if (type == Orvan::DATA_CHANGED && m_groupId != 0 && rootGroupId == uint(m_groupId) && !name.empty())
        setTitleText(QString::fromStdString(name));
}

void BulletinDetailWnd::slotUsrNameChanged(uint uid, std::string name)
{
    if (uid == m_senderId)
        setSenderName(QString::fromStdString(name));
}

void BulletinDetailWnd::slotUsrInfoChanged(Orvan::UserInfo info, int errCode)
{
    // The signal reports any user, so failed lookups and other people's details are filtered out
    // here.
    if (errCode == 0 && info.uid == m_senderId)
        setSenderName(QString::fromStdString(info.name));
}

void BulletinDetailWnd::on_btnSenderName_clicked()
{
    openSingleChat(m_senderId);
}

void BulletinDetailWnd::slotViewImage(const QString& file)
{
    std::string msgRoom;
    // Read again rather than kept from the constructor: the picture's download needs the bulletin,
    // and the message's room is needed when there is no group.
    const Orvan::BulletinMsgDetail bulletin = readBulletin(nullptr, &msgRoom);
    if (IMBusinessMngr* im = managers::im())
        im->TryDownImage(bulletin, file.toStdString());
    // Without its group the bulletin's own room still names the pictures to browse.
    const std::string roomId =
        m_groupId != 0 ? IMBusinessMngr::GetBulletinRoomId(uint32_t(m_groupId)) : msgRoom;
    Picview::picview()->setImageMsgInfo(roomId, 0);
    Picview::picview()->showPicture(file, this);
}

void BulletinDetailWnd::reject()
{
    QDialog::reject();
}

void BulletinDetailWnd::showEvent(QShowEvent* event)
{
    BaseWnd::showEvent(event);
    // Moves the cursor to the start so that a long bulletin opens at its first line.
    QTextCursor cursor = m_view->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_view->setTextCursor(cursor);
}

void BulletinDetailWnd::resizeEvent(QResizeEvent* event)
{
    if (m_attachmentList)
        m_attachmentList->updateHeight();
    BaseWnd::resizeEvent(event);
}

// Opens the bulletin's window or brings back the one already open for msgId. The title argument is
// used only for a new window without a group; with a group, the constructor takes the name from
// the organisation model.
bool openBulletinDetail(int groupId, const QString& title, const std::string& msgId)
{
    auto* wnd = qobject_cast<BaseWnd*>(findBulletinWnd(msgId));
    if (!wnd) {
        auto* detail = new BulletinDetailWnd(groupId, msgId);
        if (groupId == 0)
            detail->setTitleText(title);
        // Registered under the same id that the destructor removes; a different key would leave a
        // stale entry behind.
        registerBulletinWnd(msgId, detail);
        wnd = detail;
    }
    wnd->showWindow(true);
    return true;
}
