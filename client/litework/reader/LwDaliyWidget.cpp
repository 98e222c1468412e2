/*
 * Binds the daily-log panel's controls to the reply machinery of LwWorkWidget. The base
 * constructor receives the kind record, the detail view and the save folder; this constructor then
 * connects the view, the input and the screenshot controls. The slots hold no logic of their own:
 * each passes its event to a base method or to the detail actions.
 */
#include "client/litework/reader/LwDaliyWidget.h"

#include "client/chat/ChatTextEdit.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/UsrDefBtn.h"
#include "client/litework/reader/LwDaliyBrower.h"
#include "client/litework/reader/LwDetailActions.h"

#include <QAction>

namespace {

// Outlives any one panel, so a later daily-log panel starts from the same string.
QString s_daySaveFolder; // the daily-log panels' last "save as" folder

// Single semicolons keep the five picture patterns in one filter entry, since Qt starts a new
// entry only at a double one.
const LwWorkWidget::Kind kDayKind = {2,
                                     "Day",
                                     "lwDaybrower",
                                     "LwDayEditInput",
                                     "Daypicturewnd",
                                     ":/ui/LiteWork/Daytools.ui",
                                     "*.bmp;*.jpg;*.jpeg;*.png;*.gif",
                                     false};

} // namespace

LwDaliyWidget::LwDaliyWidget(QWidget* parent) : LwWorkWidget(kDayKind, new LwDaliyBrower, s_daySaveFolder, parent)
{
    connect(browser(), &BaseChatBrowser::trackEvent, this, &LwDaliyWidget::slotDayBrowserTrackEvent);
    connect(input(), &ChatTextEdit::sendMessage, this, &LwDaliyWidget::ReDay);
    // Takes the menu's first action by position, so the screenshot entry must stay first.
    connect(screenShotMenu()->actions().at(0), &QAction::triggered, this,
            &LwDaliyWidget::on_btnDayScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalFstBtnClicked, this,
            &LwDaliyWidget::on_btnDayScrnShot_clicked);
    connect(screenShotButton(), &UsrDefBtn::signalSndBtnClicked, this,
            &LwDaliyWidget::slotScrnShotDayMenuShow);
    // Binds by name: on_btnDayRe_clicked gets the clicked signal of the child named btnDayRe.
    // Renaming either side drops the connection without a compile error.
    QMetaObject::connectSlotsByName(this);
}

LwDaliyWidget::~LwDaliyWidget() = default;

void LwDaliyWidget::slotDayEmoSelected(const std::string& emoId)
{
    insertEmoticon(emoId);
}

void LwDaliyWidget::slotDayBrowserTrackEvent(int code, bool& handled)
{
    // The callee ignores the flag, so handled keeps the value it came with.
    actions()->slotBrowserTrackEvent(code, handled);
}

void LwDaliyWidget::on_btnDayRe_clicked()
{
    ReDay();
}

void LwDaliyWidget::on_btnDaySendFile_clicked()
{
    chooseFiles();
}

void LwDaliyWidget::on_btnDayPic_clicked()
{
    choosePictures();
}

void LwDaliyWidget::on_btnDayFace_pressed()
{
    // Connects on each press, so it relies on a new window each time; one window connected twice
    // would insert each emoticon twice.
    connect(openEmoticons(), &ChatEmoticonWnd::emoSelected, this, &LwDaliyWidget::slotDayEmoSelected);
}

void LwDaliyWidget::on_btnDayScrnShot_clicked()
{
    startScreenShot();
}

void LwDaliyWidget::on_btnDayAt_clicked()
{
    mentionFromToolBar();
}

void LwDaliyWidget::slotScrnShotDayMenuShow()
{
    showScreenShotMenu();
}

void LwDaliyWidget::ReDay()
{
    sendReply();
}

void LwDaliyWidget::removeDayAttachmentWnd()
{
    hideAttachmentWnd();
}

void LwDaliyWidget::removeDayPictureWnd()
{
    hidePictureWnd();
}
