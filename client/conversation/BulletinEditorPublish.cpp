// The bulletin editor's inserts (emoticons, pictures, screenshots,
// attachments and drops) and its publishing: checks, the record RichCore
// builds from the body, the mask and the outcome.
#include "client/conversation/BulletinEditorWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/AnnounceWnd.h"
#include "client/conversation/CBulletinMaskWnd.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperTime.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "richcore/rich/RichCore.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The refusal messages in attachment and dropFiles spell out the 9, so they must change together
// with this value.
const int kMaxAttachments = 9;
// Compared with the document's characterCount, in which paragraph separators and each inline
// picture count as characters too.
const int kMaxCharacters = 2000;
const int kCloseDelayMs = 500;

} // namespace

void BulletinEditorWnd::insertEmotion()
{
    // widgetForAction gives null when the tool bar has no button for the action; without a button
    // there is nothing to place the popup under.
    QWidget* anchor = m_toolBar->widgetForAction(m_emotionAction);
    if (!anchor)
        return;
    // Held in a QPointer, so the member turns null by itself once the popup is destroyed;
    // slotEmoSelected relies on that when it tests it.
    m_emoticonWnd = new ChatEmoticonWnd(0);
    connect(m_emoticonWnd, &ChatEmoticonWnd::emoSelected, this, &BulletinEditorWnd::slotEmoSelected);
    // The width is needed for the centring below, so the popup takes its final size before it is
    // placed.
    m_emoticonWnd->adjustSize();
    // Centres the popup under the button, then keeps it 6 pixels inside the screen. With a popup
    // 400 wide and a button 30 wide the offset is 185: a button at x 300 puts the popup at 115,
    // one at x 100 would give -85 and is held at 6. With the area's right edge at 1919, a button
    // at 1800 gives 1985, past 1913, so the popup moves to 1513.
    const int offset = (m_emoticonWnd->width() - anchor->width()) / 2;
    const QPoint p = anchor->mapToGlobal(QPoint(0, 0));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    int x = p.x() - offset;
    if (p.x() - offset < 6)
        x = 6;
    else if (p.x() + offset > area.right() - 6)
        x = area.right() - 6 - m_emoticonWnd->width();
    m_emoticonWnd->move(x, p.y() + anchor->height());
    m_emoticonWnd->bringToFront();
}

void BulletinEditorWnd::slotEmoSelected(const std::string& emoId)
{
    if (m_emoticonWnd)
        m_emoticonWnd->close();
    // The popup had the focus; giving it back lets the user type on after the emoticon.
    m_body->setFocus();
    m_body->textCursor().insertImage(QString::fromStdString(RichCore::EChPathFromId(emoId)));
    m_body->ensureCursorVisible();
}

void BulletinEditorWnd::insertPicture()
{
    const QStringList files = selectFiles(this, QStringLiteral("*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif"));
    for (const QString& file : files)
        m_body->insertImage(file);
}

void BulletinEditorWnd::slotCutScreen()
{
    // Passing this editor makes it the origin window, which the three screenshot slots below
    // compare with.
    GlobalHotKey::instance(true)->startScreenShotFor(this);
}

void BulletinEditorWnd::slotScreenShotStart()
{
    // Taken at every start: a starter kept from another window's capture
    // would keep this editor from hiding for its own and showing after it.
    m_screenShotStarter = GlobalHotKey::instance(true)->originWindow();
    const User* user = User::instance(false);
    // Every editor hears every capture, so only the one that started it hides, and only if the
    // user's settings ask for it.
    if (m_screenShotStarter == this && user && user->config.hideOnScrnShot)
        hide();
}

void BulletinEditorWnd::slotScreenShotCompleted()
{
    // The origin window or the starter noted at the start is enough to claim the capture; all
    // other editors ignore it.
    if (GlobalHotKey::instance(true)->originWindow() != this && m_screenShotStarter != this)
        return;
    m_screenShotStarter = nullptr;
    const QString path = ChatTextEdit::newPngPath(false);
    // The finished capture is taken from the clipboard. insertImage needs a file, so the picture
    // goes in only when the PNG was written; an empty clipboard image fails to save and inserts
    // nothing.
    if (QApplication::clipboard()->image().save(path, "PNG"))
        m_body->insertImage(path);
    // Done whether or not the picture was saved, or an editor hidden for the capture would stay
    // out of sight.
    if (isHidden())
        show();
}

void BulletinEditorWnd::slotScreenShotCancelled()
{
    if (m_screenShotStarter != this)
        return;
    m_screenShotStarter = nullptr;
    if (isHidden())
        show();
}

void BulletinEditorWnd::ensureAttachmentList()
{
    // Created on first use and then kept: removeAttachmentWnd only hides the list when it runs
    // empty, and the show at the end brings the same one back.
    if (!m_attachments) {
        m_attachments = new AddAttachmentWnd(this, kMaxAttachments);
        m_attachments->setObjectName(QStringLiteral("attachmentList"));
        // Position 5 is directly below the body, which buildBody inserts at 4.
        if (auto* column = findChild<QVBoxLayout*>(QStringLiteral("verticalLayout")))
            column->insertWidget(5, m_attachments);
        connect(m_attachments, &AddAttachmentWnd::signalNoAttachment, this,
                &BulletinEditorWnd::removeAttachmentWnd);
    }
    m_attachments->show();
}

void BulletinEditorWnd::attachment()
{
    const QStringList files = selectFiles(this);
    // Counts just the files of this choice: ten picked at once are refused as a whole and none is
    // added. Files already listed are not counted here; the list was given the same limit when
    // created.
    if (files.size() > kMaxAttachments) {
        msgBox(tr("提示"), tr("最多可添加9个附件"));
        return;
    }
    ensureAttachmentList();
    m_attachments->addFiles(files, "chat");
}

void BulletinEditorWnd::removeAttachmentWnd()
{
    if (m_attachments)
        m_attachments->hide();
}

// Handles a drag or drop on the body in place of the text edit. The result is true on every path,
// so the filter consumes the event and the text edit does not insert the dropped files as text.
bool BulletinEditorWnd::dropFiles(QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // The drag is accepted only if at least one existing file is in it; otherwise the event is
        // consumed unaccepted.
        if (enter->mimeData()->hasUrls() && hasExistingFile(enter->mimeData()))
            enter->acceptProposedAction();
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls())
        return true;
    const QList<QUrl> urls = drop->mimeData()->urls();
    if (urls.size() > kMaxAttachments) {
        msgBox(tr("提示"), tr("最多可添加9个附件"));
        return true;
    }
    ensureAttachmentList();
    m_attachments->addUrls(urls);
    return true;
}

bool BulletinEditorWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_body)
        return BaseWnd::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::Drop:
        return dropFiles(event);
    case QEvent::Resize:
        // The body resizes along with the window, so this is where a visible mask learns its new
        // place. Returning false lets the body still lay itself out.
        if (m_mask)
            m_mask->placeMask(maskRect());
        return false;
    default:
        return false;
    }
}

QRect BulletinEditorWnd::maskRect() const
{
    QRect rect = form() ? form()->geometry() : this->rect();
    // setTop moves only the upper edge: a form at 0,0 of 800 by 600 gives a mask starting at 8 and
    // 592 high.
    rect.setTop(rect.top() + 8);
    return rect;
}

void BulletinEditorWnd::refuse(const QString& text)
{
    msgBox(tr("提示"), text);
}

// Runs the checks in order and stops at the first that fails, showing its message. Nothing is
// changed, so the user can correct the content and press publish again.
bool BulletinEditorWnd::canPublish()
{
    const User* user = User::instance(false);
    if (!user || !user->loggedIn) {
        refuse(tr("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
        return false;
    }
    if (m_titleEdit->text().trimmed().isEmpty()) {
        refuse(tr("标题不能为空!"));
        return false;
    }
    if (m_body->document()->characterCount() > kMaxCharacters) {
        refuse(tr("发送内容超过2000字，请编辑调整。"));
        return false;
    }
    if (m_attachments && m_attachments->count() > 0) {
        // Failed files are looked for before the counts are compared, so the user is told to
        // remove them instead of waiting for an upload that is over.
        if (m_attachments->hasFailed()) {
            refuse(tr("请删除或重新上传添加失败的附件。"));
            return false;
        }
        // Uploaded files have an id, so three listed files with two ids mean that one is still on
        // its way.
        if (size_t(m_attachments->count()) != m_attachments->uploadedFileIds().size()) {
            refuse(tr("正在上传附件，请稍后再试!"));
            return false;
        }
    }
    return true;
}

void BulletinEditorWnd::on_btnPublish_clicked()
{
    if (!canPublish())
        return;
    QtOrvanClient* client = QtOrvanClient::instance();
    IMBusinessMngr* im = client->IMMngr();
    if (!im)
        return;
    Orvan::BulletinMsgDetail bulletin;
    const QString title = m_titleEdit->text().trimmed();
    bulletin.title = title.toStdString();
    // Used below without a null test, because canPublish has already refused when there is no
    // logged-in user.
    const User* user = User::instance(false);
    RichCore::SetCustomHead(bulletin.title, user->name.toStdString(),
                            OHelper::FormatTimeMs(OHelper::GetServerTime(), false));
    // The getters below take no document: they read what this parse left inside RichCore. Head,
    // parse and getters therefore have to stay together in this order, with no other parse in
    // between.
    RichCore::ParseHtml_VKQ(m_body->toHtml().toStdString());
    RichCore::GetText(bulletin.text);
    RichCore::GetBody(bulletin.html);
    bulletin.groupname = m_groupName.toStdString();
    RichCore::GetEChVector(bulletin.faces);
    RichCore::GetImageVector(bulletin.img_paths);
    if (m_attachments && client->FTMngr()) {
        // canPublish made sure that each listed file has its id, so no attachment is left out
        // here.
        for (int fileId : m_attachments->uploadedFileIds())
            bulletin.files.push_back(client->FTMngr()->getFileInfo(fileId));
    }

    // A publish again after a failure: the mask of the try before goes.
    if (m_mask)
        m_mask->deleteLater();
    // Shown before the send, so the content is covered while it goes out. The message id exists
    // only after the send and is set then; upload reports reach the mask through a queued
    // connection and so are handled after this slot has finished.
    m_mask = new CBulletinMaskWnd(maskRect(), this);
    m_mask->setRoomId(m_roomId);
    m_mask->show();
    const IMBusinessMngr::SendResult sent =
        im->SendBulletinHtml(IMBusinessMngr::GetBulletinGroupId(m_roomId), bulletin);
    m_sentMsgId = sent.first;
    m_mask->setMsgId(m_sentMsgId);
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->updateSession(m_roomId, 0, 0, 8, title, sent.second, std::string(), {}, {});
    // The cast gives null both when the room has no open window and when the window is of another
    // type.
    if (auto* room = qobject_cast<AnnounceWnd*>(findChatWnd(m_roomId))) {
        room->chatBrowser()->onBulletinPublished(m_sentMsgId);
        // The room's open window shows the new bulletin at once: the server
        // does not hand the publisher his own bulletin back.
        room->insertOwnBulletinMsg(
            m_sentMsgId, QString::fromStdString(IMBusinessMngr::BulletinMsgDetail2HtmlCode(bulletin)),
            int64_t(sent.second));
    }
}

void BulletinEditorWnd::slotEvent_msgSendResult(std::string roomId, std::string msgId, bool,
                                                Orvan::ERROR_CODE errCode)
{
    // Every editor receives the results of all messages; room and message id together pick out
    // this editor's latest publish, so a late result of an earlier try is dropped.
    if (roomId != m_roomId || msgId != m_sentMsgId)
        return;
    if (errCode != Orvan::OK) {
        // The mask shows the error and closes itself; title, body and attachments remain for
        // another try.
        if (m_mask)
            m_mask->showResult(false);
        return;
    }
    if (m_mask)
        m_mask->showResult(true);
    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, &QTimer::timeout, this, &BulletinEditorWnd::onTimer);
    m_closeTimer->start(kCloseDelayMs);
}

void BulletinEditorWnd::onTimer()
{
    // A QTimer repeats unless made single-shot, so it is stopped before the window closes.
    m_closeTimer->stop();
    close();
}
