/*
 * Sends one message to many users and records it. The strip holds the list that sends read, while
 * m_recipients seeds the strip and the picker. A send checks the list, makes sure the history
 * window exists and calls the core; only when a message id comes back are the session row and the
 * history updated. Failures reported later arrive through msgSendResult and mark the message in
 * the view. The picker returns its result through setRecipients.
 */
#include "client/conversation/GrpSendMsgWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/SessionModel.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/GrpSendMembSelectWnd.h"
#include "client/conversation/GrpSendMembWnd.h"
#include "client/conversation/ReadGrpSendMsgWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The history window, made (hidden, its first page loaded) before the first
// send so that it gets the new message only through appendMsg.
ReadGrpSendMsgWnd* history()
{
    return ReadGrpSendMsgWnd::instance(true);
}

} // namespace

GrpSendMsgWnd::GrpSendMsgWnd(uint32_t groupId, const RecipientList& recipients)
    : BaseChatWnd(Orvan::ROOM_TYPE_MASSCHAT), m_groupId(groupId), m_recipients(recipients)
{
    setupUi();
    // Queued, so a result emitted while a send is still running is handled only after that call
    // has returned to the event loop.
    connect(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult, this, &GrpSendMsgWnd::slotEvent_msgSendResult,
            Qt::QueuedConnection);
}

GrpSendMsgWnd::~GrpSendMsgWnd() = default;

void GrpSendMsgWnd::setupUi()
{
    loadDescription(QStringLiteral(":/wnd/grpSendWnd.xml"), false);
    setMinimumSize(626, 546);
    // The layout comes from the description loaded above, so the lookup cannot move ahead of it.
    auto* chatArea = findChild<QVBoxLayout*>(QStringLiteral("chatArea"));

    auto* stripRow = new QHBoxLayout;
    // The form starts below the title line.
    stripRow->setContentsMargins(8, 0, 8, 0);
    stripRow->setAlignment(Qt::AlignVCenter);
    // For a group id with an empty list the strip loads the members itself; m_recipients stays
    // empty here until the recipients are edited.
    m_strip = new GrpSendMembWnd(m_groupId, m_recipients);
    stripRow->addWidget(m_strip, 1);
    auto* edit = new QPushButton(QIcon(QStringLiteral(":/Res/GrpSend/edit.png")), tr("编辑"));
    edit->setObjectName(QStringLiteral("btnEditRecipients"));
    edit->setFixedSize(55, 25);
    edit->setStyleSheet(QStringLiteral("color:white"));
    edit->setFocusPolicy(Qt::NoFocus);
    connect(edit, &QPushButton::clicked, this, &GrpSendMsgWnd::slotBtnEditClicked);
    stripRow->addWidget(edit);
    chatArea->insertLayout(0, stripRow);

    insertChatArea(QStringLiteral(":/ui/grpSendMinitools.ui"), 1);
    setupChatUi();
    connectChatSignals();
    view->installEventFilter(this);
    // Pictures open among the mass messages to these recipients.
    disconnect(view, &TextBrowser::viewImage, this, &GrpSendMsgWnd::slotViewImage);
    // slotViewMassImage calls slotViewImage itself, so with the direct connection left in place
    // one click would open the picture twice.
    disconnect(input, &ChatTextEdit::viewImage, this, &GrpSendMsgWnd::slotViewImage);
    connect(view, &TextBrowser::viewImage, this, &GrpSendMsgWnd::slotViewMassImage);
    connect(input, &ChatTextEdit::viewImage, this, &GrpSendMsgWnd::slotViewMassImage);
}

const RecipientList& GrpSendMsgWnd::recipients() const
{
    // Read from the strip and not from m_recipients, because only the strip has the members loaded
    // for a group.
    return m_strip->recipients();
}

void GrpSendMsgWnd::setRecipients(const RecipientList& recipients)
{
    m_recipients = recipients;
    // The strip does not exist until setupUi has made it.
    if (m_strip)
        m_strip->setRecipients(m_recipients);
}

void GrpSendMsgWnd::resizeEvent(QResizeEvent* event)
{
    BaseChatWnd::resizeEvent(event);
    fitStrip();
}

bool GrpSendMsgWnd::eventFilter(QObject* object, QEvent* event)
{
    if (object == view && event->type() == QEvent::Resize)
        fitStrip();
    return BaseChatWnd::eventFilter(object, event);
}

void GrpSendMsgWnd::fitStrip()
{
    // Resize events can come before setupUi has made both widgets. A view 600 wide gives the strip
    // a text width of 490.
    if (m_strip && view)
        m_strip->setTextWidth(view->width() - 110);
}

bool GrpSendMsgWnd::refuseEmptyList()
{
    if (!recipients().empty())
        return false;
    msgBox(tr("错误"), tr("群发人员名单异常。"));
    return true;
}

bool GrpSendMsgWnd::canSendMsg()
{
    // When the base already refuses, the list is not checked and its message box does not appear.
    return BaseChatWnd::canSendMsg() && !refuseEmptyList();
}

bool GrpSendMsgWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    // Checked again here, so that a caller that did not ask canSendMsg first is refused too.
    if (refuseEmptyList())
        return false;
    const std::vector<uint32_t> uids = toUidVector(recipients());
    IMBusinessMngr* core = managers::im();
    if (!core)
        return false;
    ReadGrpSendMsgWnd* sent = history();
    const std::string utf8 = text.toStdString();
    IMBusinessMngr::SendResult result;
    // The type picks the core call: 1 text, 2 expression, 6 picture. Another type returns before
    // msgId and time are written.
    switch (type) {
    case 1:
        result = core->MultiSendTextMsg(uids, utf8);
        break;
    case 2:
        result = core->MultiSendExpressionMsg(uids, utf8);
        break;
    case 6:
        result = core->MultiSendImageMsg(uids, utf8);
        break;
    default:
        return false;
    }
    msgId = result.first;
    time = result.second;
    // An empty id means the send failed. The session row and the history are then left as they
    // were.
    if (msgId.empty())
        return false;
    SessionModel::instance(true)->updateMassSendSession(Orvan::ROOM_TYPE_MASSCHAT, type, text, time);
    Orvan::RoomMsg msg;
    msg.id = msgId;
    msg.time = static_cast<int64_t>(time);
    msg.type = type;
    msg.text = utf8;
    msg.from_uid = 0;
    msg.read = 0;
    // The history window reads these uids when a button in the message opens a new mass message to
    // the same people.
    msg.mass_uids = uids;
    sent->appendMsg(msg);
    return true;
}

bool GrpSendMsgWnd::sendFile(QString file, std::string msgid, bool isSwitchOffLine)
{
    (void)msgid;
    (void)isSwitchOffLine;
    // Refused like a text: there is nobody to send it to.
    if (refuseEmptyList())
        return false;
    const std::vector<uint32_t> uids = toUidVector(recipients());
    IMBusinessMngr* core = managers::im();
    if (!core)
        return false;
    // As in sendMessage, this stays ahead of the core call. A history window made afterwards could
    // load the new file message with its first page and then get it a second time from appendMsg.
    ReadGrpSendMsgWnd* sent = history();
    const IMBusinessMngr::SendResult result = core->MultiSendFile(uids, file.toStdString());
    if (result.first.empty())
        return false;
    Orvan::RoomMsg msg;
    // The stored record supplies the file message's fields, whereas sendMessage fills them by
    // hand. The two assignments below come after the read so that it cannot overwrite them.
    core->GetRoomMsg(result.first, msg);
    msg.read = 0;
    msg.mass_uids = uids;
    SessionModel::instance(true)->updateMassSendSession(Orvan::ROOM_TYPE_MASSCHAT, 5, file, result.second);
    // The file row is put into this window's view here; sendMessage leaves the view alone and only
    // reports id and time to its caller.
    view->insertFileMsg(IMBusinessMngr::GetMassChatJid(), result.first, file, static_cast<double>(result.second), 1,
                        false, true, QFileInfo(file).size());
    sent->appendMsg(msg);
    return true;
}

void GrpSendMsgWnd::slotBtnEditClicked()
{
    // A window opened for a group has its members only in the strip. Copying them lets the picker
    // start with them chosen instead of empty.
    if (m_recipients.empty())
        m_recipients = recipients();
    // Passing this as owner brings the chosen list back through setRecipients rather than into a
    // new window.
    openMembSelectWnd(m_recipients, this, nullptr);
}

void GrpSendMsgWnd::slotViewMassImage(const QString& file)
{
    if (IMBusinessMngr* core = managers::im()) {
        std::vector<uint32_t> uids = toUidVector(recipients());
        // The room depends on the recipient set, which the picker can change, so it is looked up
        // at each click and before the viewer opens. Without a core roomId keeps its value and the
        // picture is still shown.
        roomId = core->GetRoomIdOfMassUids(uids);
    }
    slotViewImage(file);
}

void GrpSendMsgWnd::slotEvent_msgSendResult(std::string, std::string msgId, bool, Orvan::ERROR_CODE errCode)
{
    // Success changes nothing here. The room id is not compared; the message id alone names the
    // row to mark.
    if (errCode != Orvan::OK && view)
        view->setMsgState(msgId, -1);
}

void openGrpSendMsgWndWith(const RecipientList& recipients)
{
    // Group id 0 keeps the strip from loading members, so exactly the given list is used.
    auto* wnd = new GrpSendMsgWnd(0, recipients);
    wnd->showNormal();
    wnd->raise();
}
