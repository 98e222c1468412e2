// The rich-text editors' inserts (emoticons, pictures, screenshots, drops),
// their checks and the body's part of the work.
#include "client/litework/editors/LwRichEditWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/MsgBox.h"
#include "client/framework/Picview.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/UserFolders.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/editors/LwTextEdit.h"
#include "common/util/OHelperId.h"
#include "common/util/OHelperTime.h"
#include "core/litework/LwRecords.h"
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
#include <QToolBar>

namespace {

// 12 x 1024 x 1024 bytes. The test is "greater than", so a picture of exactly this size is still
// inserted.
const qint64 kMaxPictureBytes = 12582912;
// Compared with the document's character count, in which paragraph ends count too: an empty body
// already counts 1, and an inserted image counts as one character.
const int kMaxCharacters = 5000;
const int kMaxDroppedFiles = 10;

} // namespace

void LwRichEditWnd::insertEmotion()
{
    // The popup is placed from the tool button, which exists only while the action is in the tool
    // bar; without a button or a screen nothing opens.
    QWidget* anchor = toolBar->widgetForAction(emotionAct);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!anchor || !screen)
        return;
    const QRect area = screen->availableGeometry();
    emoticonWnd = new ChatEmoticonWnd(0);
    // Setting a parent alone would reset the window flags and embed the popup in the editor;
    // handing its own flags back keeps it the kind of window it was.
    if (QWidget* parent = emoticonParent())
        emoticonWnd->setParent(parent, emoticonWnd->windowFlags());
    connect(emoticonWnd, &ChatEmoticonWnd::emoSelected, this, &LwRichEditWnd::slotEmoSelected);
    // The width is read right after this, so the popup must have taken its final size by then.
    emoticonWnd->adjustSize();
    const int width = emoticonWnd->width();
    const QPoint p = anchor->mapToGlobal(QPoint(0, 0));
    // d is how far the popup reaches beyond the button on each side when centred. With a popup 400
    // wide, a button 24 wide and a right edge of 1919, d is 188: a button at 500 gives x 312, one
    // at 100 would give -88 and falls back to 6, one at 1800 is pulled in to 1513.
    const int d = (width - anchor->width()) / 2;
    int x = 6;
    if (p.x() - d > 5)
        x = p.x() + d > area.right() - 6 ? area.right() - width - 6 : p.x() - d;
    emoticonWnd->move(x, p.y() + anchor->height());
    emoticonWnd->bringToFront();
}

void LwRichEditWnd::slotEmoSelected(const std::string& emoId)
{
    if (emoticonWnd)
        emoticonWnd->close();
    // The popup took the focus; giving it back lets the user go on typing behind the emoticon,
    // which is inserted as an image at the text cursor.
    textEdit->setFocus();
    textEdit->textCursor().insertImage(QString::fromStdString(RichCore::EChPathFromId(emoId)));
    textEdit->ensureCursorVisible();
}

void LwRichEditWnd::insertPicture()
{
    const QStringList files = selectFiles(this, tr("*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif"));
    for (const QString& file : files) {
        // An oversized picture is reported and skipped on its own; the others of the same choice
        // are still inserted.
        if (QFileInfo(file).size() > kMaxPictureBytes) {
            showMsgBox(parentWidget(), tr("提示"), tr("图片“%1”超过12M，建议以附件方式发送。").arg(file), false);
            continue;
        }
        textEdit->insertImage(file);
    }
}

void LwRichEditWnd::slotCutScreen()
{
    // The capture only: the body's selection stays where it is.
    GlobalHotKey::instance(true)->startScreenShotFor(this);
}

void LwRichEditWnd::slotScreenShotCompleted()
{
    // The hot key object is shared and signals each connected editor, so only the window that
    // started the capture may take the picture.
    if (!textEdit || GlobalHotKey::instance(true)->originWindow() != this)
        return;
    // A fresh GUID names each capture, so an earlier picture that a text still refers to is not
    // overwritten.
    OHelper::fs::path file = imageDir();
    file /= OHelper::NewGuidString();
    const QString path = QString::fromStdString(file.replace_extension(".png").string());
    // An empty clipboard image cannot be saved, and then nothing is inserted. The window is
    // brought back below in either case.
    if (QApplication::clipboard()->image(QClipboard::Clipboard).save(path))
        textEdit->insertImage(path);
    if (!isVisible())
        show();
}

void LwRichEditWnd::slotViewImage(const QString& file)
{
    Picview::picview()->showPicture(file, this);
}

bool LwRichEditWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Activation puts the cursor in the body, unless a field of the window
    // already holds it: a click on the title that activates the window keeps it.
    if (event->type() == QEvent::WindowActivate && textEdit && !focusWidget())
        textEdit->setFocus();
    // Drags over the body's viewport, which takes none, reach the body.
    if (!textEdit || watched != textEdit)
        return LwEditWnd::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls() && hasExistingFile(drag->mimeData()))
            drag->acceptProposedAction();
        // Returning true ends the event here even when the drag was not accepted, so the body's
        // own drag handling does not see it.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        const QList<QUrl> urls = static_cast<QDropEvent*>(event)->mimeData()->urls();
        // The limit applies to the whole drop: eleven files add none, not the first ten.
        if (urls.size() > kMaxDroppedFiles) {
            msgBox(tr("提示"), tr("最多可添加10个附件"));
        } else if (!urls.isEmpty()) {
            // Uploaded for work items, as the files chosen in the dialog.
            QStringList paths;
            for (const QUrl& url : urls)
                paths << QDir::toNativeSeparators(url.toLocalFile());
            showAttachmentWnd();
            attachmentWnd->addFiles(paths, "litework");
        }
        return true;
    }
    return false;
}

// The checks run from the connection to the title, the length and the attachments, and stop at the
// first refusal, so the user sees one message at a time.
bool LwRichEditWnd::checkBeforeSend()
{
    if (!checkOnline())
        return false;
    // Trimmed as in fillBody, so a title of blanks cannot pass here and then be sent empty.
    if (titleEdit->text().trimmed().isEmpty()) {
        msgBox(tr("提示"), tr("标题不能为空!"));
        return false;
    }
    if (textEdit->document()->characterCount() > kMaxCharacters) {
        msgBox(tr("提示"), tr("发送内容超过5000字，请编辑调整。"));
        return false;
    }
    return checkAttachments();
}

// Fills all of the record that does not depend on the audience. The caller gives the type and adds
// the scope afterwards. checkBeforeSend should have passed before, because attachedFiles takes
// only finished uploads and would leave out running ones.
void LwRichEditWnd::fillBody(LWCORE::LW_ARTICLE_DATA& work, int type)
{
    work.isread = true;
    work.myworkid = OHelper::NewGuidString();
    work.sendstate = 1;
    work.from = "pc";
    work.type = type;
    work.ctime = OHelper::GetServerTime();
    work.title = titleEdit->text().trimmed().toStdString();
    work.creatorid = signedInUid();
    // The body alone makes the HTML: no head left by another editor's parse.
    RichCore::SetCustomHead(std::string(), std::string(), std::string());
    // RichCore keeps the result of the last parse, and the four getters below read from it. They
    // must follow this call directly; another parse in between would put a different text into the
    // work.
    RichCore::ParseHtml_VKQ(textEdit->toHtml().toStdString());
    RichCore::GetBody(work.html);
    RichCore::GetText(work.summary);
    RichCore::GetEChVector(work.faces);
    RichCore::GetImageVector(work.imgs);
    work.files = attachedFiles();
}
