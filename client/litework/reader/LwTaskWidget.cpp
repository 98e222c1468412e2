/*
 * Binds the shared work panel to tasks: it hands the base class the task's constants and a new
 * view, then connects the controls to thin slots. Toolbar buttons reach their slots by name, while
 * the view, the input box and the screenshot button are connected by hand. The slots pass the work
 * on to base-class methods or to the object behind actions().
 */
#include "client/litework/reader/LwTaskWidget.h"

#include "client/chat/ChatTextEdit.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/UsrDefBtn.h"
#include "client/litework/reader/LwDetailActions.h"
#include "client/litework/reader/LwTaskBrower.h"

#include <QAction>

namespace {

QString s_taskSaveFolder; // the task panels' last "save as" folder

const LwWorkWidget::Kind kTaskKind = {1,
                                      "Task",
                                      "lwtaskbrower",
                                      "LwTaskEditInput",
                                      "taskpicturewnd",
                                      ":/ui/LiteWork/tasktools.ui",
                                      "*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif",
                                      true};

} // namespace

LwTaskWidget::LwTaskWidget(QWidget* parent) : LwWorkWidget(kTaskKind, new LwTaskBrower, s_taskSaveFolder, parent)
{
    // The controls below come from the base class, so its constructor must have made them before
    // these lines run.
    connect(browser(), &BaseChatBrowser::trackEvent, this, &LwTaskWidget::slotTaskBrowserTrackEvent);
    connect(input(), &ChatTextEdit::sendMessage, this, &LwTaskWidget::ReTask);
    // at(0) needs a filled menu; its first action starts the same capture as the button's first
    // part.
    connect(screenShotMenu()->actions().at(0), &QAction::triggered, this,
            &LwTaskWidget::on_btnTaskScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalFstBtnClicked, this,
            &LwTaskWidget::on_btnTaskScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalSndBtnClicked, this,
            &LwTaskWidget::slotScrnShotTaskMenuShow);
    // Pairs each on_object_signal slot with a child of that object name, so on_btnTaskRe_clicked
    // needs a child called btnTaskRe; children added later are not picked up.
    QMetaObject::connectSlotsByName(this);
}

LwTaskWidget::~LwTaskWidget() = default;

void LwTaskWidget::slotTaskEmoSelected(const std::string& emoId)
{
    insertEmoticon(emoId);
}

void LwTaskWidget::slotTaskBrowserTrackEvent(int code, bool& handled)
{
    actions()->slotBrowserTrackEvent(code, handled);
}

void LwTaskWidget::on_btnTaskRe_clicked()
{
    ReTask();
}

void LwTaskWidget::on_btnTaskSendFile_clicked()
{
    chooseFiles();
}

void LwTaskWidget::on_btnTaskPic_clicked()
{
    choosePictures();
}

void LwTaskWidget::on_btnTaskFace_pressed()
{
    connect(openEmoticons(), &ChatEmoticonWnd::emoSelected, this, &LwTaskWidget::slotTaskEmoSelected);
}

void LwTaskWidget::on_btnTaskScrnShot_clicked()
{
    startScreenShot();
}

void LwTaskWidget::on_btnTaskAt_clicked()
{
    mentionFromToolBar();
}

void LwTaskWidget::slotScrnShotTaskMenuShow()
{
    showScreenShotMenu();
}

void LwTaskWidget::ReTask()
{
    sendReply();
}

void LwTaskWidget::removeTaskAttachmentWnd()
{
    hideAttachmentWnd();
}

void LwTaskWidget::removeTaskPictureWnd()
{
    hidePictureWnd();
}
