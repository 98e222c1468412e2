// The sending roads of a conversation window: send button and Enter key,
// quick phrases, emoticons, pictures, screenshots, cards, files and folders.
#include "client/conversation/BaseChatWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/MsgTextHtml.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/dialogs/SettingWnd.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/UsrDefBtn.h"
#include "client/pickers/CardSelectorWnd.h"
#include "core/filetransfer/FileMngr.h"
#include "richcore/rich/RichCore.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

namespace {

// Null while there is no user object, because instance is called with false; callers must check
// before reading or writing a setting.
UserConfig* userConfig()
{
    User* user = User::instance(false);
    return user ? &user->config : nullptr;
}

// After a pop-up that held the mouse, its button is drawn hovered only while
// the pointer is really over it: without a window manager no leave event
// comes when the pop-up goes.
void dropStaleHover(QWidget* button)
{
    if (!button || button->rect().contains(button->mapFromGlobal(QCursor::pos())))
        return;
    // Qt draws the hover from this attribute, which normally falls with the leave event. It is
    // cleared by hand, and a repaint is requested so that the change becomes visible.
    button->setAttribute(Qt::WA_UnderMouse, false);
    button->update();
}

} // namespace

// Sends the content of the input part by part. collectMsgParts hands each part to
// sendCollectedPart, which records in m_partsSent whether it was taken; that list then decides
// what leaves the input.
void BaseChatWnd::on_btnSendMsg_clicked()
{
    if (!input || !canSendMsg())
        return;
    // The list must hold results of this run alone, since removeCollectedParts matches them to the
    // parts just collected.
    m_partsSent.clear();
    const int result = input->collectMsgParts(&BaseChatWnd::sendCollectedPart, this);
    if (result & ChatTextEdit::OverLimit) {
        InputTipWnd tip(tr("发送消息内容超过5000字，请分条发送。"),
                        findChild<QPushButton*>(QStringLiteral("btnSendMsg")), 2);
        tip.exec();
        return;
    }
    // A part the kind did not take stays in the input, so nothing typed is
    // lost; the parts sent go, so that they do not go out again.
    if (std::find(m_partsSent.begin(), m_partsSent.end(), false) == m_partsSent.end())
        input->resetInput();
    else
        input->removeCollectedParts(m_partsSent);
    input->setFocus();
}

// A static callback, so the window comes in through wnd. The mentions are stored before sendMsg
// runs because showOwnMsg reads them from the member; a part without mentions empties the list.
void BaseChatWnd::sendCollectedPart(int kind, void* data, void* wnd, std::vector<unsigned int>* mentions)
{
    auto* self = static_cast<BaseChatWnd*>(wnd);
    self->mentionIds = mentions ? *mentions : std::vector<unsigned int>();
    self->m_partsSent.push_back(self->sendMsg(kind, data));
}

// The kind decides what data must point to: a vector of OrvanMsgBlock for 1, a QString for 2 and
// 6. A wrong pairing would be read as the wrong type. False means that sendMessage refused the
// message.
bool BaseChatWnd::sendMsg(int kind, const void* data)
{
    QString text;
    if (kind == 1) {
        for (const OrvanMsgBlock& segment : *static_cast<const std::vector<OrvanMsgBlock>*>(data))
            text += QString::fromStdString(segment.text());
    } else if (kind == 2 || kind == 6) {
        text = *static_cast<const QString*>(data);
    }
    // Nothing to send counts as done, so an empty part does not stay behind in the input. Other
    // kinds also end here, because they leave text empty.
    if (text.isEmpty())
        return true;
    std::string msgId;
    uint64_t time = 0;
    if (!sendMessage(kind, text, msgId, time))
        return false;
    // Shown only after sendMessage succeeded, since the view needs the id and the time that it
    // filled in.
    showOwnMsg(kind, data, msgId, time);
    return true;
}

// Picks the argument that fits the kind: the blocks for kind 1, the text for the others. The
// result of sending is not passed on.
void BaseChatWnd::sendMsg(int kind, const std::vector<OrvanMsgBlock>& blocks, const std::string& text)
{
    if (kind == 1) {
        sendMsg(kind, static_cast<const void*>(&blocks));
        return;
    }
    const QString value = QString::fromStdString(text);
    sendMsg(kind, static_cast<const void*>(&value));
}

void BaseChatWnd::showOwnMsg(int kind, const void* data, const std::string& msgId, uint64_t time)
{
    if (!view)
        return;
    const auto timeMs = static_cast<int64_t>(time);
    if (kind == 1) {
        const auto segments = *static_cast<const std::vector<OrvanMsgBlock>*>(data);
        view->insertOwnMsgBlocks(msgId, segments, timeMs, std::vector<uint32_t>(mentionIds.begin(), mentionIds.end()));
        // Emptied once used: a quick phrase calls sendMsg without setting mentions and would
        // otherwise repeat these.
        mentionIds.clear();
    } else if (kind == 2) {
        view->insertOwnTextMsg(msgId, plainTextToHtml(static_cast<const QString*>(data)->toStdString()), timeMs);
    } else if (kind == 6) {
        view->insertOwnImageMsg(msgId, *static_cast<const QString*>(data), timeMs);
    }
}

void BaseChatWnd::setupSendKeyMenu()
{
    auto* dropdown = findChild<QPushButton*>(QStringLiteral("btnSendMsgDropdown"));
    if (!dropdown)
        return;
    // setMenu does not take ownership, so the window keeps the menu alive through this pointer.
    sendKeyMenu = std::make_unique<Menu>();
    auto* group = new QActionGroup(dropdown);
    group->setExclusive(true);
    const UserConfig* config = userConfig();
    const bool onCtrl = config && config->sendMsgOnCtrlKey;
    // The order matters: slotTriggered takes index 1 to mean Ctrl+Enter, and the initial check
    // mark relies on the same positions. Without a user, Enter is marked.
    for (const QString& text : {tr("按Enter键发送消息"), tr("按Ctrl+Enter键发送消息")}) {
        QAction* action = sendKeyMenu->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
    }
    sendKeyMenu->actions().at(onCtrl ? 1 : 0)->setChecked(true);
    connect(sendKeyMenu.get(), &QMenu::triggered, this, &BaseChatWnd::slotTriggered);
    dropdown->setMenu(sendKeyMenu.get());
}

void BaseChatWnd::slotTriggered(QAction* action)
{
    UserConfig* config = userConfig();
    const int index = sendKeyMenu ? sendKeyMenu->actions().indexOf(action) : -1;
    if (config && index >= 0)
        config->setSendMsgOnCtrlKey(index == 1);
}

void BaseChatWnd::setupPhraseMenu(QWidget* toolBar)
{
    phraseMenu = new Menu(this);
    if (!toolBar || !toolBar->findChild<QPushButton*>(QStringLiteral("btnPhrase")))
        return;
    fillPhraseMenu();
    connect(phraseMenu, &QMenu::triggered, this, &BaseChatWnd::slotPhraseActionTriggered);
    // The entries are rebuilt each time the menu opens, so phrases changed in the settings show up
    // without reopening the window.
    connect(phraseMenu, &QMenu::aboutToShow, this, &BaseChatWnd::slotUpdatePhraseMenu);
    // The button may be destroyed while the menu closes; the pointer then becomes null, and
    // dropStaleHover returns on null.
    QPointer<QPushButton> button = toolBar->findChild<QPushButton*>(QStringLiteral("btnPhrase"));
    connect(phraseMenu, &QMenu::aboutToHide, this, [button] {
        // The menu is still up here: once it is gone.
        QTimer::singleShot(0, button, [button] { dropStaleHover(button); });
    });
}

void BaseChatWnd::fillPhraseMenu()
{
    const QFontMetrics metrics(phraseMenu->menuAction()->font());
    if (const ChatPhraseStore* store = ChatPhraseStore::instance()) {
        for (const std::string& phrase : store->phrases()) {
            const QString text = QString::fromStdString(phrase);
            // A phrase narrower than 600 pixels gets its own width and stays whole. A wider one is
            // cut to 530: a width of 900 is first limited to 600 and then set to 530, while 450
            // stays 450.
            int width = std::min(metrics.horizontalAdvance(text), 600);
            if (width == 600)
                width = 530;
            QAction* action = phraseMenu->addAction(metrics.elidedText(text, Qt::ElideRight, width));
            // The entry's label may be shortened, so the full phrase travels as data and is what
            // gets sent.
            action->setData(text);
        }
    }
    phraseMenu->addSeparator();
    // Must stay the last entry, because slotPhraseActionTriggered recognises it by its position.
    phraseMenu->addAction(tr("常用语设置..."));
    if (auto* button = findChild<QPushButton*>(QStringLiteral("btnPhrase")))
        button->setMenu(phraseMenu);
}

void BaseChatWnd::slotUpdatePhraseMenu()
{
    phraseMenu->clear();
    fillPhraseMenu();
}

void BaseChatWnd::slotPhraseActionTriggered(QAction* action)
{
    if (action == phraseMenu->actions().value(phraseMenu->actions().size() - 1)) {
        SettingWnd* settings = SettingWnd::instance(true);
        settings->showPage(QStringLiteral("常用语"));
        settings->show();
        return;
    }
    if (!canSendMsg())
        return;
    std::vector<OrvanMsgBlock> segments;
    // The phrase goes out directly as a single block; whatever is typed in the input stays
    // untouched.
    segments.emplace_back(action->data().toString());
    sendMsg(1, &segments);
}

void BaseChatWnd::on_btnFace_pressed()
{
    auto* button = findChild<QPushButton*>(QStringLiteral("btnFace"));
    if (!button)
        return;
    emoticonWnd = new ChatEmoticonWnd(1);
    connect(emoticonWnd, &ChatEmoticonWnd::emoSelected, this, &BaseChatWnd::slotEmoSelected);
    connect(emoticonWnd, &QObject::destroyed, button, [button] { dropStaleHover(button); });
    emoticonWnd->adjustSize();
    const QPoint anchor = button->mapToGlobal(QPoint(0, 0));
    // Half the difference in width centres the pop-up over the button. With the button at 300, 30
    // wide, and a pop-up of 430, the offset is 200 and x is 100.
    const int offset = (emoticonWnd->width() - button->width()) / 2;
    const int right = QApplication::desktop()->availableGeometry(button).right();
    int x = anchor.x() - offset;
    if (x < 6)
        x = 6;
    else if (anchor.x() + offset > right - 6)
        x = right - emoticonWnd->width() - 6;
    emoticonWnd->move(x, anchor.y() - emoticonWnd->height());
    emoticonWnd->bringToFront();
    // The pop-up takes the press that opened it: the button is not held down behind it.
    button->setDown(false);
}

void BaseChatWnd::slotEmoSelected(std::string emoId)
{
    // The pop-up closes after one choice, and the focus returns to the input so that typing can go
    // on behind the emoticon.
    if (emoticonWnd)
        emoticonWnd->close();
    if (!input)
        return;
    input->setFocus();
    input->textCursor().insertImage(QString::fromStdString(RichCore::EChPathFromId(emoId)));
    input->ensureCursorVisible();
}

void BaseChatWnd::on_btnPic_clicked()
{
    if (!input)
        return;
    const QStringList files = selectFiles(this, QStringLiteral("*.bmp;*.jpg;*.jpeg;*.png;*.gif"));
    // The dialog had the pointer: the button may not have seen it go.
    dropStaleHover(findChild<QPushButton*>(QStringLiteral("btnPic")));
    // The pictures are only placed in the input; they go out with the rest of its content at the
    // next send.
    for (const QString& file : files)
        input->insertImage(file);
}

void BaseChatWnd::on_btnSendCard_clicked()
{
    if (!canSendMsg())
        return;
    CardSelectorWnd picker(this, roomId);
    picker.exec();
}

void BaseChatWnd::on_btnCloseChatWnd_clicked()
{
    close();
}
