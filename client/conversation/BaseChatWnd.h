#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/chat/ChatFileSends.h"
#include "client/chat/IChatWnd.h"
#include "client/framework/BaseWnd.h"

#include <QList>
#include <QPointer>
#include <QTextCursor>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ChatBrowser;
class ChatEmoticonWnd;
class ChatInformBar;
class ChatTextEdit;
class Menu;
class QAction;
class QPushButton;
class QWidget;
class TxBlockData;
class TxBlockFileData;
class UsrDefBtn;

// The base of every conversation window: one room's message view above a
// tool bar and an input. It owns the shared parts (send-key, quick-phrase,
// screenshot and file menus, the tip and mention bars), sends what the user
// composes through the kind's sendMessage, pages the room's history into the
// view, follows arriving and recalled messages, and marks the room read when
// shown, closed or dismissed. A kind loads its description, creates view and
// input, sets roomId, then calls the set-up steps in order:
// insertScreenShotButton, setupPhraseMenu (single and group chats),
// setupChatUi, connectChatSignals. Deleted when closed. GUI thread.
class BaseChatWnd : public BaseWnd, public IChatWnd, public ChatFileSends {
    Q_OBJECT
public:
    explicit BaseChatWnd(Orvan::ROOM_TYPE roomType);
    ~BaseChatWnd() override;

    ChatBrowser* chatBrowser() const { return view; }
    std::string chatRoomId() const { return roomId; }

    // One composed part: kind 1 a const std::vector<OrvanMsgBlock>*, kinds
    // 2 and 6 a const QString*. Sent through sendMessage, then shown; false
    // when the kind did not take it (an empty text sends nothing: true).
    bool sendMsg(int kind, const void* data);
    // A tip in the tip bar over the view (kinds order the tips).
    void showTip(int kind, const QString& text);

    // IChatWnd
    int chatRoomType() const override { return roomType; }
    void sendMsg(int kind, const std::vector<OrvanMsgBlock>& blocks, const std::string& text) override;
    void insertCardMsg(const std::string& msgId, int64_t time, uint32_t cardUid, const QString& name) override;
    void insertOwnBulletinMsg(const std::string& msgId, const QString& html, int64_t time) override;
    void insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t time, bool flag) override;

    // The kind's operations (sendFile, sendP2PFile and sendP2PFolder come
    // from ChatFileSends); the base sends nothing.
    virtual bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time);
    virtual bool isPeerOnline();
    virtual void queryPeerStatus();
    virtual bool canSendMsg();
    virtual bool canTransferFile(bool sending);
    virtual void showMsgHistory(int roomType, const std::string& roomId);
    virtual void layoutInformBar();
    virtual void onLinkButton(int buttonId, TxBlockData* block);

    ChatInformBar* tipBarWidget() const { return tipBar; }
    ChatInformBar* mentionBarWidget() const { return mentionBar; }

public slots:
    virtual void showMsg(std::string strMsgId);
    void ShowMsgs(std::vector<Orvan::RoomMsg> vecMsg);

protected slots:
    void on_btnFace_pressed();
    void on_btnPic_clicked();
    void on_btnScrnShot_clicked();
    void on_btnSendMsg_clicked();
    void on_btnSendFile_clicked();
    void on_btnSendCard_clicked();
    void on_btnCloseChatWnd_clicked();
    void slotEmoSelected(std::string emoId);
    virtual void slotScreenShotStart();
    void slotScreenShotCompleted();
    void slotScreenShotCancelled();
    void slotTriggered(QAction* action);
    void slotViewImage(const QString& file);
    void slotSendFiles(const QList<QUrl>& files);
    void slotPhraseActionTriggered(QAction* action);
    void slotUpdatePhraseMenu();
    void slotBackOnline();
    virtual void slotBrowserTrackEvent(int event, bool& handled);
    void slotViewportScrolled(int delta);
    virtual void slotAvatarUpdate(uint uid);
    void reject() override;
    void slotScrnShotMenuShow();
    void on_SendOffFile();
    void on_SendOlFile();
    void on_SendFolder();
    virtual void slotEvent_login(int errCode);
    virtual void slotEvent_msgRecvedLatest_GrpRd(Orvan::RoomMsg msg, Orvan::MsgReadStateMap msgid2uid2rd);
    void slotEvent_msgNotStored(Orvan::RoomMsg msg);
    void slotEvent_fileStatusReport(Orvan::FileInfo info, Orvan::FileInfoExt infoext);
    void slotEvent_p2pFtSend(std::string roomid, Orvan::P2PFtSendInfo ifo);
    void slotEvent_p2pFtRecv(std::string roomid, Orvan::P2PFtRecvInfo ifo);
    virtual void slotEvent_msgOfflineCount(std::string roomId, int reqCount);
    void slotEvent_msgCallback(std::string roomId, std::string msgId, uint uid);

protected:
    bool event(QEvent* event) override;
    // The window came to the front: the message input takes the focus.
    void focusInputOnActivate();
    bool eventFilter(QObject* object, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The chats' layout, before their set-up steps: the view (made here) over a
    // white input area in a vertical splitter at the top of the form's
    // chatArea (1 px handle, neither part collapsing, the input area 110 px
    // high at first). The input area holds the tool bar from
    // ":/ui/chatminitools.ui" with the screenshot button, and the input under
    // it; the kind adds its buttons to the tool bar. Answers the tool bar.
    // A kind may name its own tool bar form and the splitter's place in chatArea.
    QWidget* insertChatArea(const QString& toolBarForm = QStringLiteral(":/ui/chatminitools.ui"), int position = 0);
    // The form's btnFlex: checked hides the named side panel, unchecked shows it.
    void toggleSidePanel(const QString& panelName);

    // The kind's set-up steps, in this order.
    void insertScreenShotButton(QWidget* toolBar);
    void setupPhraseMenu(QWidget* toolBar);
    void setupChatUi();
    void connectChatSignals();

    void loadFirstPage(int pageSize);
    void reloadLatest(int count);
    // After a reconnection: false when the view shows no message yet.
    bool addNewerThanShown();
    bool loadOlderMsgs();
    void showMentionBar(const Orvan::RoomMsg& msg);
    void showOwnMsg(int kind, const void* data, const std::string& msgId, uint64_t time);
    bool confirmCloseTransfers();
    // The view's file blocks whose transfer runs.
    std::vector<TxBlockFileData*> busyFileBlocks() const;

    // File checks of the sending roads: true when the file may go.
    bool checkOfflineFile(const QString& path);
    bool checkOnlineFile(const QString& path);
    bool checkFileNotLocked(const QString& path);
    // A file-system root (or a mount point) is refused with a message box.
    bool isRootFolder(const QString& path);

    ChatInformBar* tipBar = nullptr;
    QPushButton* titleButton = nullptr;
    ChatTextEdit* input = nullptr;
    ChatBrowser* view = nullptr;
    QPointer<ChatEmoticonWnd> emoticonWnd;
    std::unique_ptr<Menu> sendKeyMenu;
    Menu* phraseMenu = nullptr;
    Menu* fileMenu = nullptr;
    Orvan::ROOM_TYPE roomType;
    std::string roomId;
    // The place of the oldest stored message shown: older pages start below it.
    Orvan::MsgPlace oldestPlace;
    // Above 0 while older messages remain behind the link: the stored ones
    // are counted no further than one past the page (a long history is not
    // counted through), those waiting on the server are added.
    int olderCount = 0;
    std::vector<unsigned int> mentionIds;
    bool firstLoaded = false;
    int awaitedOffline = -1;
    ChatInformBar* mentionBar = nullptr;
    std::unique_ptr<Menu> screenShotMenu;
    UsrDefBtn* screenShotButton = nullptr;
    // Messages written from the store whose arrival may still be queued: each
    // such arrival is skipped once.
    std::set<std::string> pageIds;
    QPointer<QWidget> screenShotStarter;
    int firstPageSize = 0;
    int firstUnread = 0;

private:
    void connectCoreSignals();
    void setupSendKeyMenu();
    void fillPhraseMenu();
    void setupScreenShotMenu();
    void markRoomRead();
    // Writes the messages (newest first) oldest first, below the link when
    // older ones remain; unread > 0 opens without the history separator.
    void writePage(const std::vector<Orvan::RoomMsg>& msgs, int pageSize, int unread);
    void writeMsg(const Orvan::RoomMsg& msg);
    // An arrived message as the room's kind shows it.
    void writeArrival(Orvan::RoomMsg& msg);
    // An empty view gets its top paragraph; older pages go right below it
    // (or below the link to them).
    void ensureTopAnchor();
    QTextCursor olderPageCursor();
    void refreshBulletinSenders(const std::vector<Orvan::RoomMsg>& msgs);
    void placeAtViewTop(ChatInformBar* bar);
    void showArrivalStrip(const Orvan::RoomMsg& msg);
    // Per part of the send button's input being collected: whether it went out.
    std::vector<bool> m_partsSent;

    static void sendCollectedPart(int kind, void* data, void* wnd, std::vector<unsigned int>* mentions);
};
