/*
 * Assembles the detail view, the reply input and the tool row of a work item's panel, and passes
 * what happens around them on to the part concerned. Signals from the shared client and hot key
 * objects also report other items and windows, so the reply and reader slots compare the work id
 * set by showWork, and the capture slots the owner noted when the capture began. Dropped files and
 * finished captures go into one of two strips, each created at its first use and from then on
 * shown and hidden.
 */
#include "client/litework/reader/LwWorkWidget.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/UserConfig.h"
#include "client/chat/ChatTextEdit.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "client/framework/Picview.h"
#include "client/framework/UiLoader.h"
#include "client/framework/UserFolders.h"
#include "client/framework/UsrDefBtn.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/reader/LwAttachmentWnd.h"
#include "client/litework/reader/LwDetailActions.h"
#include "client/litework/reader/LwReaderShared_p.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "common/util/OHelperId.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const int kInputHeight = 77;
// The panel's text and its reply box keep this distance from the window's
// sides; the box stands this far below the text, the tool row as far above
// the window's bottom.
const int kSideGap = 12;
const int kInputGap = 6;
// Both strips, files and pictures, are built with this cell width.
const int kFileCellWidth = 146;
// Counted per drop: 10 files are taken, 11 are refused as a whole.
const int kMaxDroppedFiles = 10;

} // namespace

// The order matters: the input has to exist before its filter and the link actions, and the three
// tool buttons need the form's widget. The kind supplies the object names, which toolButton later
// searches for.
LwWorkWidget::LwWorkWidget(const Kind& kind, LwWorkBrower* browser, QString& saveFolder, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_browser(browser)
{
    m_browser->setParent(this);
    m_browser->setObjectName(QLatin1String(kind.browserName));
    m_browser->setFrameShape(QFrame::NoFrame);
    m_input = new ChatTextEdit(this);
    m_input->setObjectName(QLatin1String(kind.inputName));
    m_input->setFixedHeight(kInputHeight);
    // Puts eventFilter ahead of the input's own handling, which is how the panel gets to see files
    // dropped on it.
    m_input->installEventFilter(this);
    connect(m_input, &ChatTextEdit::viewImage, this, &LwWorkWidget::slotViewImage);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kSideGap, 0, kSideGap, kInputGap);
    m_layout->setSpacing(0);
    // The stretch of 1 gives all spare height to the view; the input keeps its fixed height.
    m_layout->addWidget(m_browser, 1);
    m_layout->addSpacing(kInputGap);
    m_layout->addWidget(m_input);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget* tools = loadUiWidget(QLatin1String(kind.toolsForm));
    // An empty widget stands in for a form that did not load, so setupToolBar still has a parent
    // for its buttons.
    if (!tools)
        tools = new QWidget;
    tools->setParent(this);
    row->addWidget(tools, 1);
    setupToolBar(tools);
    auto* replyButton = new QPushButton(tr("回复"), this);
    // With the word "Task" the name becomes "btnTaskRe", the same pattern toolButton builds.
    replyButton->setObjectName(QStringLiteral("btn%1Re").arg(QLatin1String(kind.word)));
    replyButton->setMinimumSize(16, 10);
    row->addWidget(replyButton);
    m_layout->addLayout(row);

    m_actions = new LwDetailActions(this, m_browser, m_input, saveFolder);
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::LiteWorkReplyImgUp, this, &LwWorkWidget::slotEvent_LiteWorkReplyImgUp);
    connect(client, &QtOrvanClient::LwPullReplyResult, this, &LwWorkWidget::slotEvent_LwPullReplyResult);
    connect(client, &QtOrvanClient::LwWorkReadMemberResult, this,
            &LwWorkWidget::slotEvent_LwWorkReadMemberResult);
    // Captures started for other windows are announced here as well; ownsScreenShot tells them
    // apart.
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    connect(hotKey, &GlobalHotKey::screenShotStart, this, &LwWorkWidget::slotScreenShotStart);
    connect(hotKey, &GlobalHotKey::screenShotCompleted, this, &LwWorkWidget::slotScreenShotCompleted);
    connect(hotKey, &GlobalHotKey::screenShotCancelled, this, &LwWorkWidget::slotScreenShotCancelled);
}

LwWorkWidget::~LwWorkWidget() = default;

// Adapts the form's bar to the panel: hides four of its buttons if they are there, then adds the
// file, mention and screenshot buttons, and builds the menu that showScreenShotMenu opens.
void LwWorkWidget::setupToolBar(QWidget* tools)
{
    for (const char* hidden : {"btnMsg", "btnPhrase", "btnRemind", "btnSendCard"}) {
        if (auto* button = tools->findChild<QPushButton*>(QLatin1String(hidden)))
            button->hide();
    }
    auto* layout = qobject_cast<QHBoxLayout*>(tools->layout());
    if (!layout)
        layout = new QHBoxLayout(tools);
    const QString word = QLatin1String(m_kind.word);
    const auto insertButton = [&](int position, QPushButton* button, const QString& name,
                                  const QString& tip) {
        button->setObjectName(name);
        button->setToolTip(tip);
        // Without focus a click leaves the keyboard with the reply input.
        button->setFocusPolicy(Qt::NoFocus);
        // The position is capped at the number of items, so a short bar works too: in an empty
        // layout the positions 3, 4 and 5 become 0, 1 and 2. A hidden button that sits in the
        // layout still counts as an item.
        layout->insertWidget(std::min(position, layout->count()), button);
    };
    auto* sendFile = new QPushButton(tools);
    sendFile->setFixedSize(26, 22);
    insertButton(3, sendFile, QStringLiteral("btn%1SendFile").arg(word), tr("发送文件"));
    auto* at = new QPushButton(tools);
    at->setFixedSize(26, 22);
    insertButton(4, at, QStringLiteral("btn%1At").arg(word), tr("@ TA"));

    const QString captureText = tr("屏幕截图 ") + UserConfig::currentScreenShotShortcut();
    m_screenShotMenu = std::make_unique<Menu>();
    m_screenShotMenu->addAction(captureText);
    // Has to remain the second action: showScreenShotMenu finds it by index 1.
    QAction* hide = m_screenShotMenu->addAction(tr("截图时隐藏当前窗口"));
    hide->setCheckable(true);
    hide->setChecked(UserConfig::currentHidesOnScreenShot());
    if (UserConfig* config = UserConfig::current())
        connect(hide, &QAction::triggered, config, &UserConfig::setHideOnScrnShot);
    m_screenShotButton = new UsrDefBtn(UsrDefBtn::ScreenShot, tools);
    m_screenShotButton->setFixedSize(34, 22);
    insertButton(5, m_screenShotButton, QStringLiteral("btn%1ScrnShot").arg(word), captureText);
}

// Searches the panel and everything below it by object name: "Face" in a panel with the word
// "Know" looks for "btnKnowFace". The result is null if there is no such button, so callers test
// it.
QPushButton* LwWorkWidget::toolButton(const char* what) const
{
    return findChild<QPushButton*>(
        QStringLiteral("btn%1%2").arg(QLatin1String(m_kind.word), QLatin1String(what)));
}

void LwWorkWidget::showWork(qint64 workId)
{
    // Set before the load, so that a reply result arriving during it already passes the id check.
    m_workId = workId;
    m_browser->loadWork(workId);
}

// Returning true ends the event here; false lets the input handle it as well.
bool LwWorkWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        m_browser->scrollToTop();
        return false;
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!drag->mimeData()->hasUrls() || !hasExistingFile(drag->mimeData()))
            return false;
        // Qt delivers the drop only after the drag has been accepted. Other drags, such as plain
        // text, are left to the input.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls())
            return false;
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.size() > kMaxDroppedFiles) {
            tell(tr("最多可添加10个附件"));
            return true;
        }
        // Returns false afterwards, so the input gets the drop event too.
        showAttachmentWnd()->addUrls(urls, true);
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void LwWorkWidget::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}

void LwWorkWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_attachmentWnd)
        m_attachmentWnd->relayout();
    updateGeometry();
}

// Creates the file strip at the first call, below the tool row, and connects it once; later calls
// just show the same strip. The last constructor argument is 0 here and 1 for pictures.
LwAttachmentWnd* LwWorkWidget::showAttachmentWnd()
{
    if (!m_attachmentWnd) {
        m_attachmentWnd = new LwAttachmentWnd(this, kFileCellWidth, 0);
        m_layout->addWidget(m_attachmentWnd);
        connect(m_attachmentWnd, &LwAttachmentWnd::signalNoAttachment, this,
                &LwWorkWidget::hideAttachmentWnd);
    }
    m_attachmentWnd->show();
    return m_attachmentWnd;
}

LwAttachmentWnd* LwWorkWidget::showPictureWnd()
{
    if (!m_pictureWnd) {
        m_pictureWnd = new LwAttachmentWnd(this, kFileCellWidth, 1);
        m_pictureWnd->setObjectName(QLatin1String(m_kind.pictureName));
        m_layout->addWidget(m_pictureWnd);
        connect(m_pictureWnd, &LwAttachmentWnd::signalNoAttachment, this, &LwWorkWidget::hidePictureWnd);
    }
    m_pictureWnd->show();
    return m_pictureWnd;
}

// Also runs when the strip reports that its last attachment is gone. The strip is kept, so its
// pointer stays usable for the next file.
void LwWorkWidget::hideAttachmentWnd()
{
    if (m_attachmentWnd)
        m_attachmentWnd->hide();
}

void LwWorkWidget::hidePictureWnd()
{
    if (m_pictureWnd)
        m_pictureWnd->hide();
}

// The signal carries no work id; matching the result to a picture by path or URL is left to the
// strip.
void LwWorkWidget::slotEvent_LiteWorkReplyImgUp(int err, std::string path, std::string url,
                                                std::string cachePath)
{
    if (m_pictureWnd)
        m_pictureWnd->setPictureUploadResult(err, path, url, cachePath);
}

// A result for another item is dropped: with item 12 shown, an answer for item 15 changes nothing.
void LwWorkWidget::slotEvent_LwPullReplyResult(std::string requestId, int64_t workId, int,
                                               std::vector<int64_t> ids, std::vector<int64_t>,
                                               Orvan::ERROR_CODE)
{
    if (m_browser && workId == m_workId)
        m_browser->onReplyPullResult(requestId, workId, ids);
}

void LwWorkWidget::slotEvent_LwWorkReadMemberResult(int64_t workId, std::vector<unsigned int> uids)
{
    if (workId == m_workId)
        m_browser->setReadMembers(uids);
}

void LwWorkWidget::slot_AtSomeBody()
{
    m_actions->slot_AtSomeBody();
}

// Reached when a member is clicked in the list that mentionFromToolBar opens.
void LwWorkWidget::slot_AddAtSomebody(unsigned int uid, QString name, LwSendScopeWnd* window)
{
    m_actions->slot_AddAtSomebody(uid, name, window);
}

void LwWorkWidget::slotViewImage(const QString& file)
{
    Picview::picview()->showPicture(file, this);
}

void LwWorkWidget::tell(const QString& text)
{
    showMsgBox(this, tr("提示"), text, false);
}

// Screenshots.

void LwWorkWidget::startScreenShot()
{
    GlobalHotKey::instance(true)->startScreenShotFor(this);
}

void LwWorkWidget::showScreenShotMenu()
{
    // The setting can change between two openings, so the tick is read afresh each time.
    m_screenShotMenu->actions().at(1)->setChecked(UserConfig::currentHidesOnScreenShot());
    const QPoint corner = m_screenShotButton->mapToGlobal(QPoint(0, m_screenShotButton->height()));
    // Opens under the button, 67 px to the left of its corner: a 22 px high button at (400, 300)
    // puts the menu at (333, 322).
    m_screenShotMenu->popup(corner - QPoint(67, 0));
}

// Either the panel or its top-level window may be recorded as the origin. The owner is a QPointer,
// so it turns null by itself if that widget is destroyed, and the answer is then false.
bool LwWorkWidget::ownsScreenShot() const
{
    return m_screenShotOwner && (m_screenShotOwner == this || m_screenShotOwner == window());
}

void LwWorkWidget::slotScreenShotStart()
{
    // Taken at every start: an owner kept from another window's capture
    // would make the panel ignore its own captures from then on.
    m_screenShotOwner = GlobalHotKey::instance(true)->originWindow();
    if (ownsScreenShot() && UserConfig::currentHidesOnScreenShot())
        window()->hide();
}

// Takes the picture from the clipboard, stores it as a PNG and adds it to the picture strip. A
// clipboard without an image adds nothing.
void LwWorkWidget::slotScreenShotCompleted()
{
    if (!ownsScreenShot())
        return;
    // Released at once, so the end of a later capture is not taken for this one.
    m_screenShotOwner = nullptr;
    const QImage image = QApplication::clipboard()->image();
    if (!image.isNull()) {
        LwAttachmentWnd* pictures = showPictureWnd();
        // Refused before it is written: no file is left behind for it.
        if (pictures->pictureCount() >= kMaxPictures) {
            tell(tr("最多可添加9个图片"));
        } else {
            OHelper::fs::path file = imageDir();
            // A new GUID for each capture keeps the files from overwriting one another.
            file /= OHelper::NewGuidString() + ".png";
            const QString path = QString::fromStdString(file.string());
            if (image.save(path, "PNG"))
                pictures->addFiles(QStringList{path}, false);
        }
    }
    // Reached for an empty clipboard, a full strip and a failed save too, so a window hidden at
    // the start comes back in each case.
    if (!isVisible())
        window()->show();
}

void LwWorkWidget::slotScreenShotCancelled()
{
    if (!ownsScreenShot())
        return;
    m_screenShotOwner = nullptr;
    if (!isVisible())
        window()->show();
}
