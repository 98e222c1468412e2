/*
 * Connects the knowledge panel's own controls to the shared reply code in LwWorkWidget.
 * Construction passes the base a kind record, a new detail view and the save folder, then hooks up
 * signals that need the base's widgets to exist. From there events flow one way: a slot here
 * receives them and calls the base method or the detail actions that do the work.
 */
#include "client/litework/reader/LwKnowWidget.h"

#include "client/chat/ChatTextEdit.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/UsrDefBtn.h"
#include "client/litework/reader/LwDetailActions.h"
#include "client/litework/reader/LwKnowBrower.h"

#include <QAction>

namespace {

// Static, so it is shared by the knowledge panels and survives each of them.
QString s_knowSaveFolder; // the knowledge panels' last "save as" folder

// The double semicolons make five separate entries in Qt's file dialog, so one picture type is
// listed at a time.
const LwWorkWidget::Kind kKnowKind = {0,
                                      "Know",
                                      "lwKnowbrower",
                                      "LwKnowEditInput",
                                      "knowpicturewnd",
                                      ":/ui/LiteWork/knowtools.ui",
                                      "*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif",
                                      false};

} // namespace

LwKnowWidget::LwKnowWidget(QWidget* parent) : LwWorkWidget(kKnowKind, new LwKnowBrower, s_knowSaveFolder, parent)
{
    connect(browser(), &BaseChatBrowser::trackEvent, this, &LwKnowWidget::slotKnowBrowserTrackEvent);
    connect(input(), &ChatTextEdit::sendMessage, this, &LwKnowWidget::ReKnow);
    // Position 0 must remain the screenshot action; another entry put before it would start the
    // capture instead.
    connect(screenShotMenu()->actions().at(0), &QAction::triggered, this,
            &LwKnowWidget::on_btnKnowScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalFstBtnClicked, this,
            &LwKnowWidget::on_btnKnowScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalSndBtnClicked, this,
            &LwKnowWidget::slotScrnShotKnowMenuShow);
    // Needs the named child buttons to exist already; on_btnKnowFace_pressed, for one, is matched
    // to the pressed signal of btnKnowFace.
    QMetaObject::connectSlotsByName(this);
}

LwKnowWidget::~LwKnowWidget() = default;

void LwKnowWidget::slotKnowEmoSelected(const std::string& emoId)
{
    insertEmoticon(emoId);
}

void LwKnowWidget::slotKnowBrowserTrackEvent(int code, bool& handled)
{
    // The flag is passed through unchanged, as the detail actions don't use it.
    actions()->slotBrowserTrackEvent(code, handled);
}

void LwKnowWidget::on_btnKnowRe_clicked()
{
    ReKnow();
}

void LwKnowWidget::on_btnKnowSendFile_clicked()
{
    chooseFiles();
}

void LwKnowWidget::on_btnKnowPic_clicked()
{
    choosePictures();
}

void LwKnowWidget::on_btnKnowFace_pressed()
{
    // The connection belongs to the window returned by this press; a reused window would gather
    // one more connection per press.
    connect(openEmoticons(), &ChatEmoticonWnd::emoSelected, this, &LwKnowWidget::slotKnowEmoSelected);
}

void LwKnowWidget::on_btnKnowScrnShot_clicked()
{
    startScreenShot();
}

void LwKnowWidget::on_btnKnowAt_clicked()
{
    mentionFromToolBar();
}

void LwKnowWidget::slotScrnShotKnowMenuShow()
{
    showScreenShotMenu();
}

void LwKnowWidget::ReKnow()
{
    // Both the reply button and the input's sendMessage signal end here, so they send in the same
    // way.
    sendReply();
}

void LwKnowWidget::removeKnowAttachmentWnd()
{
    hideAttachmentWnd();
}

void LwKnowWidget::removeKnowPictureWnd()
{
    hidePictureWnd();
}
