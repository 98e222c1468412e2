// A panel's reply: its checks, the record, the pictures, files, emoticons
// and mentions that go into it.
#include "client/litework/reader/LwWorkWidget.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatTextEdit.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/SignedInUid.h"
#include "client/litework/pickers/LwSendScopeWnd.h"
#include "client/litework/reader/LwAttachmentWnd.h"
#include "client/litework/reader/LwReaderShared_p.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "common/util/OHelperId.h"
#include "common/util/OHelperTime.h"
#include "core/filetransfer/FileMngr.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"
#include "richcore/rich/RichCore.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

// 12 x 1024 x 1024 bytes, the 12M of the message; a picture of exactly this size is accepted.
const qint64 kMaxPictureBytes = 12582912;
const int kMaxFiles = 10;
const int kTask = 1;
// Transfer states of an uploaded file's record.
const int kUploaded = 1;
const int kUploading = 11;
const int kUploadFailed = 12;
// Upload states of a strip's picture.
const int kPictureUploading = 0;
const int kPictureFailed = 1;
const int kPictureUploaded = 2;

// Can be null, so callers test the result before using it.
LwBusiness* manager()
{
    return QtOrvanClient::instance()->LwMgr();
}

// The paths choosePictures compares with, to leave out pictures the strip already holds.
QStringList picturePaths(const LwAttachmentWnd* strip)
{
    QStringList paths;
    for (const LwAttachItem& item : strip->items()) {
        if (item.isPicture)
            paths << item.file.filePath();
    }
    return paths;
}

} // namespace

// Example with a 300 x 200 pop-up, a 26 px button and the right edge at 1919, so d is 137. An
// anchor at (500, 600) gives (363, 400). At x 1850, 1850 + 137 passes 1913 and x becomes 1919 -
// 300 - 6 = 1613. At x 100 centring would give -37, so x is 6.
QPoint LwWorkWidget::popupPosition(const QPoint& anchor, int buttonWidth, const QSize& popup,
                                   int availableRight)
{
    const int d = (popup.width() - buttonWidth) / 2;
    int x = 6;
    if (anchor.x() - d > 5)
        x = anchor.x() + d > availableRight - 6 ? availableRight - popup.width() - 6 : anchor.x() - d;
    return QPoint(x, anchor.y() - popup.height());
}

// Reads the pop-up's current size, so callers run adjustSize first.
void LwWorkWidget::placeOver(QWidget* popup, QWidget* button) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int right = screen ? screen->availableGeometry().right() : 0;
    popup->move(popupPosition(button->mapToGlobal(QPoint(0, 0)), button->width(), popup->size(), right));
}

// The first check that fails decides the message: closed task, empty text, attachments,
// membership. The two task checks need the manager and are passed over without it. Text is
// required even if pictures or files are attached. Pictures are not looked at here but in
// fillReply.
QString LwWorkWidget::replyRefusal()
{
    LwBusiness* lw = manager();
    if (m_kind.taskChecks && lw) {
        LWCORE::LW_ARTICLE_DATA task;
        lw->GetLiteWorkData(m_workId, kTask, task);
        if (task.taskstatus == 1)
            return tr("关闭的任务不能回复。");
    }
    if (m_input->toPlainText().isEmpty())
        return tr("回复内容为空。");
    if (m_attachmentWnd && !m_attachmentWnd->items().isEmpty()) {
        if (m_attachmentWnd->hasFailedItem())
            return tr("请删除或重新上传添加失败的附件。");
        // Fewer uploaded ids than items means an upload is still going on: 3 items with 2 ids
        // refuse the reply.
        if (static_cast<size_t>(m_attachmentWnd->items().size()) != m_attachmentWnd->uploadedFileIds().size())
            return tr("正在上传附件，请稍后再试!");
    }
    if (m_kind.taskChecks && lw && lw->GetMyRoleValue(m_workId, signedInUid()) == -1)
        return tr("您已不在该任务，不能回复了。");
    return QString();
}

// The record is filled while the input and strips still hold their content, and these are emptied
// only after that succeeded. A refusal at either stage leaves everything in place for another try.
void LwWorkWidget::sendReply()
{
    const QString refusal = replyRefusal();
    if (!refusal.isEmpty()) {
        tell(refusal);
        return;
    }
    LWCORE::LW_REPLY_DATA reply;
    if (!fillReply(reply))
        return;
    m_input->clear();
    if (m_pictureWnd)
        m_pictureWnd->close();
    if (m_attachmentWnd)
        m_attachmentWnd->close();
    if (LwBusiness* lw = manager())
        lw->PostReply(reply);
}

// On false the user has already been told why, and the caller drops the half-filled record.
bool LwWorkWidget::fillReply(LWCORE::LW_REPLY_DATA& reply)
{
    reply.workid = m_workId;
    reply.localid = OHelper::NewGuidString();
    reply.kind = 1;
    reply.from = "pc";
    // The composed reply's state field carries the item's kind.
    reply.sendstate = m_kind.workType;
    reply.ctime = OHelper::GetServerTime();
    reply.fromuid = signedInUid();
    // Zero means the reply answers nobody in particular; the addressee fields are then left alone.
    if (const unsigned answered = m_input->replyReplyUserId()) {
        reply.touid = answered;
        reply.toname = getUserName(answered).toStdString();
    }
    QString text;
    // A result of 1 means the text is too long for one message.
    if (m_input->getMsgText(text) == 1) {
        tell(tr("发送消息内容超过5000字，请分条发送。"));
        return false;
    }
    reply.html = text.toStdString();
    reply.ats = ChatTextEdit::collectAtUsers(m_input);
    if (m_attachmentWnd) {
        FileMngr* files = QtOrvanClient::instance()->FTMngr();
        // Looks at each file's transfer record once more: state 11 or 12 stops the whole reply,
        // state 1 adds the file.
        for (int id : m_attachmentWnd->uploadedFileIds()) {
            const Orvan::FileInfo file = files ? files->getFileInfo(id) : Orvan::FileInfo();
            if (file.finished == kUploading) {
                tell(tr("当前有正在上传的文件，请等待。"));
                return false;
            }
            if (file.finished == kUploadFailed) {
                tell(tr("当前有上传失败的文件。"));
                return false;
            }
            if (file.finished == kUploaded)
                reply.files.push_back(file);
        }
    }
    if (m_pictureWnd) {
        // One picture still uploading or failed stops the reply; an uploaded one contributes its
        // URL, not its local path.
        for (const LwAttachItem& item : m_pictureWnd->items()) {
            if (item.uploadState == kPictureUploading) {
                tell(tr("当前有正在上传的图片，请等待。"));
                return false;
            }
            if (item.uploadState == kPictureFailed) {
                tell(tr("当前有上传失败的图片。"));
                return false;
            }
            if (item.uploadState == kPictureUploaded)
                reply.imgs.push_back(item.imageUrl);
        }
    }
    return true;
}

// Oversized pictures are reported one by one and skipped while the rest go on. Those already in
// the strip are dropped silently and do not count twice towards the limit.
void LwWorkWidget::choosePictures()
{
    const QStringList chosen = selectFiles(this, QLatin1String(m_kind.pictureFilter));
    if (chosen.isEmpty())
        return;
    LwAttachmentWnd* strip = showPictureWnd();
    const QStringList held = picturePaths(strip);
    QStringList kept;
    for (const QString& path : chosen) {
        if (QFileInfo(path).size() > kMaxPictureBytes) {
            tell(tr("图片“%1”超过12M，建议以附件方式发送。").arg(path));
            continue;
        }
        if (!held.contains(path))
            kept << path;
    }
    if (kept.isEmpty())
        return;
    // All or nothing: with 7 pictures held and a limit of 9, choosing 3 new ones adds none.
    if (kept.size() + held.size() > kMaxPictures) {
        tell(tr("最多可添加9个图片"));
        return;
    }
    strip->addFiles(kept, false);
}

void LwWorkWidget::chooseFiles()
{
    const QStringList chosen = selectFiles(this);
    if (chosen.isEmpty())
        return;
    // Held and chosen files count together: 8 held and 3 chosen make 11, and none is added.
    if (m_attachmentWnd && chosen.size() + m_attachmentWnd->fileCount() > kMaxFiles) {
        tell(tr("最多可添加10个附件"));
        return;
    }
    showAttachmentWnd()->addFiles(chosen, true);
}

ChatEmoticonWnd* LwWorkWidget::emoticonWnd() const
{
    return m_emoticonWnd;
}

// Each call makes a new window and m_emoticonWnd follows the latest one, becoming null once that
// is destroyed.
ChatEmoticonWnd* LwWorkWidget::openEmoticons()
{
    m_emoticonWnd = new ChatEmoticonWnd(0);
    m_emoticonWnd->adjustSize();
    if (QPushButton* button = toolButton("Face"))
        placeOver(m_emoticonWnd, button);
    m_emoticonWnd->bringToFront();
    return m_emoticonWnd;
}

// Closes the emoticon window before focusing the input, so typing can go on right after the
// inserted image.
void LwWorkWidget::insertEmoticon(const std::string& emoId)
{
    if (m_emoticonWnd)
        m_emoticonWnd->close();
    m_input->setFocus();
    m_input->textCursor().insertImage(QString::fromStdString(RichCore::EChPathFromId(emoId)));
    m_input->ensureCursorVisible();
}

void LwWorkWidget::mentionFromToolBar()
{
    auto* list = new LwSendScopeWnd(this);
    list->setWindowTitle(tr("@ TA"));
    const LWCORE::LW_ARTICLE_DATA& work = m_browser->work;
    // A task offers its members for mention, the other kinds the people the item was sent to.
    const std::vector<uint32_t>& ids = m_kind.workType == kTask ? work.taskuids : work.sendscope;
    list->setMemberIds(std::vector<uint>(ids.begin(), ids.end()));
    list->listMode = 1;
    list->adjustSize();
    if (QPushButton* button = toolButton("At"))
        placeOver(list, button);
    list->bringToFront();
    connect(list, &LwSendScopeWnd::signal_LwMemClicked, this, &LwWorkWidget::slot_AddAtSomebody);
}
